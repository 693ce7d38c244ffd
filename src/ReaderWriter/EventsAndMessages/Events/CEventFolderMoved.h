#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// A folder was moved to another parent folder under the same name.
class CEventFolderMoved : public CEventsFile
{
public:
    KL_EVENT_CLASS(CEventFolderMoved)

    explicit CEventFolderMoved(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QString getNewPath() const { return locked(m_NewPath); }
    void setNewPath(const QString& newPath) { setLocked(m_NewPath, newPath); }
    QList<quint32>& getLocalFileIDs() { return m_LocalFileIDs; }
    void addLocalFileID(quint32 id) { CIdList::addUnique(m_LocalFileIDs, id); }
    void addLocalFileIDs(const QList<quint32>& ids) { CIdList::addUnique(m_LocalFileIDs, ids); }
    void clearLocalFileIDs() { m_LocalFileIDs.clear(); }
    QStringList& getGlobalFileIDs() { return m_GlobalFileIDs; }
    const QStringList& getGlobalFileIDs() const { return m_GlobalFileIDs; }
    void addGlobalFileID(const QString& id) { CIdList::addUnique(m_GlobalFileIDs, id); }
    void addGlobalFileIDs(const QStringList& ids) { CIdList::addUnique(m_GlobalFileIDs, ids); }
    QString getTargetParentFileId() const { return locked(m_TargetParentFileId); }
    void setTargetParentFileId(const QString& targetParentFileId)
    {
        setLocked(m_TargetParentFileId, targetParentFileId);
    }
    quint32 getTargetParentLocalID() const { return locked(m_TargetParentLocalID); }
    void setTargetParentLocalID(quint32 targetParentLocalID) { setLocked(m_TargetParentLocalID, targetParentLocalID); }

protected:
    CEventFolderMoved(const CEventFolderMoved& other) = default;
    KL_EVENT_FIELDS

    QString m_NewPath = QStringLiteral("");
    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIDs;
    QString m_TargetParentFileId = QStringLiteral("");
    quint32 m_TargetParentLocalID = 0;
};
