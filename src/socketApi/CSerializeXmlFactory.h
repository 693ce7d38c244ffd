#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/ISerializable.h"

// The visitor that turns the fields of events, client messages and file
// information records into the XML form of the local API's event stream.
// Objects hand their fields over by name through these four operations; the
// XML writing itself lives in the implementation of the local API.
class CSerializeXmlFactory
{
public:
    // How a value is presented: machine-local values stay out of the XML, global
    // ids are completed with the global space id (and, for versions, the file's).
    enum TValueKind
    {
        ePlainValue = 0,
        eInternalValue = 1,
        eLocalSpaceID = 3,
        eLocalFileID = 4,
        eLocalVersionID = 5,
        eGlobalSpaceID = 6,
        eGlobalFileID = 7,
        eGlobalVersionID = 8,
        eLocalParentID = 10,
        eGlobalParentID = 13
    };

    virtual ~CSerializeXmlFactory() = default;

    // One value under its name in the current group, with its kind and context texts.
    virtual void writeValue(const QString& name, const QVariant& value, int kind, const QString& firstText,
                            const QString& secondText);
    // A nested object; a null pointer is ignored.
    virtual void visitObject(ISerializable* object);
    // A group inside the current one for the fields of a base class, named by a class code.
    virtual void beginObject(const quint8* classCode);
    virtual void endObject();
};
