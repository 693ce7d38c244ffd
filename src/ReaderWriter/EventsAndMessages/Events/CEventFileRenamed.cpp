#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileRenamed::CEventFileRenamed(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileRenamed::CEventFileRenamed(const CEventFileRenamed& other)
    : CEventsFile(other)
    , m_NewFileName(other.m_NewFileName)
{
}

CEventFileRenamed* CEventFileRenamed::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileRenamed(*this);
}

QDataStream& CEventFileRenamed::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewFileName));
    return stream;
}

QDataStream& CEventFileRenamed::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewFileName = codec.readValue(stream).toString();
    return stream;
}

void CEventFileRenamed::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newFileName"), QVariant(m_NewFileName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
}

QString CEventFileRenamed::getNewFileName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewFileName;
}

void CEventFileRenamed::setNewFileName(const QString& newFileName)
{
    QMutexLocker locker(&m_Mutex);
    m_NewFileName = newFileName;
}
