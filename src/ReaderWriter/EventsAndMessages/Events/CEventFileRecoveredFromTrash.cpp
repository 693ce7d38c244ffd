#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileRecoveredFromTrash::CEventFileRecoveredFromTrash(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileRecoveredFromTrash::CEventFileRecoveredFromTrash(const CEventFileRecoveredFromTrash& other)
    : CEventsFile(other)
    , m_LocalFileIDs(other.m_LocalFileIDs)
    , m_GlobalFileIDs(other.m_GlobalFileIDs)
{
}

CEventFileRecoveredFromTrash* CEventFileRecoveredFromTrash::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileRecoveredFromTrash(*this);
}

QDataStream& CEventFileRecoveredFromTrash::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, CIdList::toVariant(m_LocalFileIDs));
    codec.writeValue(stream, QVariant(m_GlobalFileIDs));
    return stream;
}

QDataStream& CEventFileRecoveredFromTrash::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_LocalFileIDs = CIdList::fromVariant(codec.readValue(stream));
    m_GlobalFileIDs = codec.readValue(stream).toStringList();
    return stream;
}

QList<quint32>& CEventFileRecoveredFromTrash::getLocalFileIDs()
{
    return m_LocalFileIDs;
}

void CEventFileRecoveredFromTrash::addLocalFileID(quint32 id)
{
    CIdList::addUnique(m_LocalFileIDs, id);
}

void CEventFileRecoveredFromTrash::addLocalFileIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_LocalFileIDs, ids);
}

void CEventFileRecoveredFromTrash::clearLocalFileIDs()
{
    m_LocalFileIDs.clear();
}

QStringList& CEventFileRecoveredFromTrash::getGlobalFileIDs()
{
    return m_GlobalFileIDs;
}

void CEventFileRecoveredFromTrash::addGlobalFileID(const QString& id)
{
    CIdList::addUnique(m_GlobalFileIDs, id);
}

void CEventFileRecoveredFromTrash::addGlobalFileIDs(const QStringList& ids)
{
    CIdList::addUnique(m_GlobalFileIDs, ids);
}

void CEventFileRecoveredFromTrash::clearGlobalFileIDs()
{
    m_GlobalFileIDs.clear();
}
