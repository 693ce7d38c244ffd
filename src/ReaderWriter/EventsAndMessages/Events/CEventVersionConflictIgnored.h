#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// The conflict of the given versions is dismissed without a new version.
class CEventVersionConflictIgnored : public CEventFileCreated
{
public:
    KL_EVENT_CLASS(CEventVersionConflictIgnored)

    explicit CEventVersionConflictIgnored(QObject* parent = nullptr)
        : CEventFileCreated(parent)
    {
    }

    QString getFileGlobalID() const { return m_FileGlobalID; }
    void setFileGlobalID(const QString& fileGlobalID) { m_FileGlobalID = fileGlobalID; }
    quint32 getLocalFileID() const { return m_LocalFileID; }
    void setLocalFileID(quint32 localFileID) { m_LocalFileID = localFileID; }
    QStringList& getConflictedGlobalVersionIDs() { return m_ConflictedGlobalVersionIDs; }
    void addConflictedGlobalVersionID(const QString& id) { CIdList::addUnique(m_ConflictedGlobalVersionIDs, id); }
    void addConflictedGlobalVersionIDs(const QStringList& ids)
    {
        CIdList::addUnique(m_ConflictedGlobalVersionIDs, ids);
    }
    QList<quint32>& getConflictedVersionIDs() { return m_ConflictedVersionIDs; }
    void addConflictedVersionID(quint32 id) { CIdList::addUnique(m_ConflictedVersionIDs, id); }
    void setConflictedVersionIDs(const QList<quint32>& ids) { CIdList::addUnique(m_ConflictedVersionIDs, ids); }
    void clearConflictedVersionIDs() { m_ConflictedVersionIDs.clear(); }

protected:
    CEventVersionConflictIgnored(const CEventVersionConflictIgnored& other) = default;
    KL_EVENT_FIELDS

    QString m_FileGlobalID;
    quint32 m_LocalFileID = 0;
    QStringList m_ConflictedGlobalVersionIDs;
    QList<quint32> m_ConflictedVersionIDs;
};
