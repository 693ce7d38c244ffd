#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileMovedAndRenamed::CEventFileMovedAndRenamed(QObject* parent)
    : CEventFileMoved(parent)
{
}

CEventFileMovedAndRenamed::CEventFileMovedAndRenamed(const CEventFileMovedAndRenamed& other)
    : CEventFileMoved(other)
    , m_NewName(other.m_NewName)
{
}

CEventFileMovedAndRenamed* CEventFileMovedAndRenamed::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileMovedAndRenamed(*this);
}

QDataStream& CEventFileMovedAndRenamed::serializeObject(QDataStream& stream)
{
    CEventFileMoved::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewName));
    return stream;
}

QDataStream& CEventFileMovedAndRenamed::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventFileMoved::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewName = codec.readValue(stream).toString();
    return stream;
}

void CEventFileMovedAndRenamed::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    const quint8 baseCode = CEventFileMoved::kClassType;
    visitor->beginObject(&baseCode);
    CEventFileMoved::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newName"), QVariant(m_NewName), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

QString CEventFileMovedAndRenamed::getNewName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewName;
}

void CEventFileMovedAndRenamed::setNewName(const QString& newName)
{
    QMutexLocker locker(&m_Mutex);
    m_NewName = newName;
}
