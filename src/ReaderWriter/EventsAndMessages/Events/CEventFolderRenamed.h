#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// A folder got a new name in the same parent folder. Its id lists serve this
// machine only: they are neither streamed nor copied.
class CEventFolderRenamed : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFolderRenamed)

    explicit CEventFolderRenamed(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QString getNewFileName() const { return locked(m_NewFileName); }
    void setNewFileName(const QString& newFileName) { setLocked(m_NewFileName, newFileName); }
    QList<quint32>& getLocalFileIDs() { return m_LocalFileIDs; }
    void addLocalFileID(quint32 id) { CIdList::addUnique(m_LocalFileIDs, id); }
    void addLocalFileIDs(const QList<quint32>& ids) { CIdList::addUnique(m_LocalFileIDs, ids); }
    void clearLocalFileIDs() { m_LocalFileIDs.clear(); }
    QStringList& getGlobalFileIDs() { return m_GlobalFileIDs; }
    const QStringList& getGlobalFileIDs() const { return m_GlobalFileIDs; }
    void addGlobalFileID(const QString& id) { CIdList::addUnique(m_GlobalFileIDs, id); }
    void addGlobalFileIDs(const QStringList& ids) { CIdList::addUnique(m_GlobalFileIDs, ids); }

protected:
    // The copy starts with empty id lists.
    CEventFolderRenamed(const CEventFolderRenamed& other)
        : CEventsFile(other)
        , m_NewFileName(other.m_NewFileName)
    {
    }
    KL_EVENT_FIELDS

    QString m_NewFileName = QStringLiteral("");
    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIDs;
};
