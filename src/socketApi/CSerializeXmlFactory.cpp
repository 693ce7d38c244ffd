#include "socketApi/CSerializeXmlFactory.h"

// The defaults record nothing: the local API's XML writer overrides them, and
// a plain visitor lets an object hand over its fields without any output.

void CSerializeXmlFactory::writeValue(const QString& name, const QVariant& value, int kind, const QString& firstText,
                                      const QString& secondText)
{
    Q_UNUSED(name);
    Q_UNUSED(value);
    Q_UNUSED(kind);
    Q_UNUSED(firstText);
    Q_UNUSED(secondText);
}

void CSerializeXmlFactory::visitObject(ISerializable* object)
{
    if (object)
        object->serializeXml(this);
}

void CSerializeXmlFactory::beginObject(const quint8* classCode)
{
    Q_UNUSED(classCode);
}

void CSerializeXmlFactory::endObject() {}
