#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFolderRenamed::CEventFolderRenamed(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFolderRenamed::CEventFolderRenamed(const CEventFolderRenamed& other)
    : CEventsFile(other)
    , m_NewFileName(other.m_NewFileName)
{
}

CEventFolderRenamed* CEventFolderRenamed::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFolderRenamed(*this);
}

QDataStream& CEventFolderRenamed::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewFileName));
    return stream;
}

QDataStream& CEventFolderRenamed::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewFileName = codec.readValue(stream).toString();
    return stream;
}

void CEventFolderRenamed::serializeXml(CSerializeXmlFactory* visitor)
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

QString CEventFolderRenamed::getNewFileName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewFileName;
}

void CEventFolderRenamed::setNewFileName(const QString& newFileName)
{
    QMutexLocker locker(&m_Mutex);
    m_NewFileName = newFileName;
}

QList<quint32>& CEventFolderRenamed::getLocalFileIDs()
{
    return m_LocalFileIDs;
}

void CEventFolderRenamed::addLocalFileID(quint32 id)
{
    CIdList::addUnique(m_LocalFileIDs, id);
}

void CEventFolderRenamed::addLocalFileIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_LocalFileIDs, ids);
}

void CEventFolderRenamed::clearLocalFileIDs()
{
    m_LocalFileIDs.clear();
}

QStringList& CEventFolderRenamed::getGlobalFileIDs()
{
    return m_GlobalFileIDs;
}

void CEventFolderRenamed::addGlobalFileID(const QString& id)
{
    CIdList::addUnique(m_GlobalFileIDs, id);
}

void CEventFolderRenamed::addGlobalFileIDs(const QStringList& ids)
{
    CIdList::addUnique(m_GlobalFileIDs, ids);
}
