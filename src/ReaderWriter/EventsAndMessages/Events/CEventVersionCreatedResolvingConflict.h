#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// A conflict is resolved: a new version is created from the content of the chosen
// (cloned) version with the given parents, and the conflict of the given versions ends.
class CEventVersionCreatedResolvingConflict : public CEventFileCreated
{
public:
    KL_EVENT_CLASS(CEventVersionCreatedResolvingConflict)

    explicit CEventVersionCreatedResolvingConflict(QObject* parent = nullptr)
        : CEventFileCreated(parent)
    {
    }

    QString getFileGlobalID() const { return m_FileGlobalID; }
    void setFileGlobalID(const QString& fileGlobalID) { m_FileGlobalID = fileGlobalID; }
    quint32 getLocalFileID() const { return m_LocalFileID; }
    void setLocalFileID(quint32 localFileID) { m_LocalFileID = localFileID; }
    quint32 getClonedVersionLocalID() const { return m_ClonedVersionLocalID; }
    void setClonedVersionLocalID(quint32 clonedVersionLocalID) { m_ClonedVersionLocalID = clonedVersionLocalID; }
    QString getClonedVersionId() const { return m_ClonedVersionId; }
    void setClonedVersionId(const QString& clonedVersionId) { m_ClonedVersionId = clonedVersionId; }
    QStringList& getParentGlobalVersionIDs() { return m_ParentGlobalVersionIDs; }
    void addParentGlobalVersionID(const QString& id) { CIdList::addUnique(m_ParentGlobalVersionIDs, id); }
    void addParentGlobalVersionIDs(const QStringList& ids) { CIdList::addUnique(m_ParentGlobalVersionIDs, ids); }
    QList<quint32>& getParentVersionIDs() { return m_ParentVersionIDs; }
    void addParentVersionID(quint32 id) { CIdList::addUnique(m_ParentVersionIDs, id); }
    void setParentVersionIDs(const QList<quint32>& ids) { CIdList::addUnique(m_ParentVersionIDs, ids); }
    void clearParentVersionIDs() { m_ParentVersionIDs.clear(); }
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
    CEventVersionCreatedResolvingConflict(const CEventVersionCreatedResolvingConflict& other) = default;
    KL_EVENT_FIELDS

    QString m_FileGlobalID;
    quint32 m_LocalFileID = 0;
    quint32 m_ClonedVersionLocalID = 0;
    QString m_ClonedVersionId;
    QStringList m_ParentGlobalVersionIDs;
    QList<quint32> m_ParentVersionIDs;
    QStringList m_ConflictedGlobalVersionIDs;
    QList<quint32> m_ConflictedVersionIDs;

private:
    static void readOlderForm(AEvent& event);
};
