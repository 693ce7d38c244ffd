#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventVersionMakeCurrent::CEventVersionMakeCurrent(QObject* parent)
    : CEventFileCreated(parent)
{
}

CEventVersionMakeCurrent::CEventVersionMakeCurrent(const CEventVersionMakeCurrent& other)
    : CEventFileCreated(other)
    , m_FileGlobalID(other.m_FileGlobalID)
    , m_LocalFileID(other.m_LocalFileID)
    , m_NewVersionLocalID(other.m_NewVersionLocalID)
    , m_NewVersionId(other.m_NewVersionId)
    , m_ClonedVersionLocalID(other.m_ClonedVersionLocalID)
    , m_ClonedVersionId(other.m_ClonedVersionId)
    , m_GlobalVersionIDs(other.m_GlobalVersionIDs)
    , m_VersionIDs(other.m_VersionIDs)
{
}

CEventVersionMakeCurrent* CEventVersionMakeCurrent::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventVersionMakeCurrent(*this);
}

QDataStream& CEventVersionMakeCurrent::serializeObject(QDataStream& stream)
{
    CEventFileCreated::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_FileGlobalID));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_LocalFileID)));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_ClonedVersionLocalID)));
    codec.writeValue(stream, QVariant(m_ClonedVersionId));
    codec.writeValue(stream, CIdList::toVariant(m_VersionIDs));
    codec.writeValue(stream, QVariant(m_GlobalVersionIDs));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_NewVersionLocalID)));
    codec.writeValue(stream, QVariant(m_NewVersionId));
    return stream;
}

QDataStream& CEventVersionMakeCurrent::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventFileCreated::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_FileGlobalID = codec.readValue(stream).toString();
    m_LocalFileID = codec.readValue(stream).toUInt();
    m_ClonedVersionLocalID = codec.readValue(stream).toUInt();
    m_ClonedVersionId = codec.readValue(stream).toString();
    m_VersionIDs = CIdList::fromVariant(codec.readValue(stream));
    m_GlobalVersionIDs = codec.readValue(stream).toStringList();
    if (m_StreamVersion <= 1000) {
        // The older form knows no new version of its own: it is the cloned one.
        m_NewVersionId = m_ClonedVersionId;
        m_NewVersionLocalID = m_ClonedVersionLocalID;
    } else {
        m_NewVersionLocalID = codec.readValue(stream).toUInt();
        m_NewVersionId = codec.readValue(stream).toString();
    }
    return stream;
}

QString CEventVersionMakeCurrent::getFileGlobalID() const
{
    return m_FileGlobalID;
}

void CEventVersionMakeCurrent::setFileGlobalID(const QString& fileGlobalID)
{
    m_FileGlobalID = fileGlobalID;
}

quint32 CEventVersionMakeCurrent::getLocalFileID() const
{
    return m_LocalFileID;
}

void CEventVersionMakeCurrent::setLocalFileID(quint32 localFileID)
{
    m_LocalFileID = localFileID;
}

quint32 CEventVersionMakeCurrent::getNewVersionLocalID() const
{
    return m_NewVersionLocalID;
}

void CEventVersionMakeCurrent::setNewVersionLocalID(quint32 newVersionLocalID)
{
    m_NewVersionLocalID = newVersionLocalID;
}

quint32 CEventVersionMakeCurrent::getClonedVersionLocalID() const
{
    return m_ClonedVersionLocalID;
}

void CEventVersionMakeCurrent::setClonedVersionLocalID(quint32 clonedVersionLocalID)
{
    m_ClonedVersionLocalID = clonedVersionLocalID;
}

QString CEventVersionMakeCurrent::getClonedVersionId() const
{
    return m_ClonedVersionId;
}

void CEventVersionMakeCurrent::setClonedVersionId(const QString& clonedVersionId)
{
    m_ClonedVersionId = clonedVersionId;
}

QStringList& CEventVersionMakeCurrent::getGlobalVersionIDs()
{
    return m_GlobalVersionIDs;
}

void CEventVersionMakeCurrent::addGlobalVersionID(const QString& id)
{
    CIdList::addUnique(m_GlobalVersionIDs, id);
}

void CEventVersionMakeCurrent::addGlobalVersionIDs(const QStringList& ids)
{
    CIdList::addUnique(m_GlobalVersionIDs, ids);
}

QList<quint32>& CEventVersionMakeCurrent::getVersionIDs()
{
    return m_VersionIDs;
}

void CEventVersionMakeCurrent::addVersionID(quint32 id)
{
    CIdList::addUnique(m_VersionIDs, id);
}

void CEventVersionMakeCurrent::setVersionIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_VersionIDs, ids);
}

void CEventVersionMakeCurrent::clearVersionIDs()
{
    m_VersionIDs.clear();
}

const QString& CEventVersionMakeCurrent::getNewVersionId() const
{
    return m_NewVersionId;
}

void CEventVersionMakeCurrent::setNewVersionId(const QString& newVersionId)
{
    m_NewVersionId = newVersionId;
}
