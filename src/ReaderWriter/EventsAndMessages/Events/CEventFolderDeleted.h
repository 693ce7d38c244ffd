#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// A folder and its content were deleted into the space's trash; the entries below
// it are listed by local id here and by global id once the message builder has
// translated them.
class CEventFolderDeleted : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFolderDeleted)

    explicit CEventFolderDeleted(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QList<quint32>& getLocalFileIDs() { return m_LocalFileIDs; }
    void addLocalFileID(quint32 id) { CIdList::addUnique(m_LocalFileIDs, id); }
    void addLocalFileIDs(const QList<quint32>& ids) { CIdList::addUnique(m_LocalFileIDs, ids); }
    void clearLocalFileIDs() { m_LocalFileIDs.clear(); }
    QStringList& getGlobalFileIds() { return m_GlobalFileIds; }
    const QStringList& getGlobalFileIds() const { return m_GlobalFileIds; }
    void addGlobalFileId(const QString& id) { CIdList::addUnique(m_GlobalFileIds, id); }
    void addGlobalFileIds(const QStringList& ids) { CIdList::addUnique(m_GlobalFileIds, ids); }
    QDateTime getDeleteTimeStamp() const { return m_DeleteTimeStamp; }
    void setDeleteTimeStamp(const QDateTime& deleteTimeStamp) { m_DeleteTimeStamp = deleteTimeStamp; }

protected:
    CEventFolderDeleted(const CEventFolderDeleted& other) = default;
    KL_EVENT_FIELDS

    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIds;
    QDateTime m_DeleteTimeStamp;
};
