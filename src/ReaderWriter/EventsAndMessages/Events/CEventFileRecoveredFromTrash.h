#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// A file was taken out of the trash while folders of its former path were deleted
// too; those folders are listed and restored with it.
class CEventFileRecoveredFromTrash : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileRecoveredFromTrash)

    explicit CEventFileRecoveredFromTrash(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QList<quint32>& getLocalFileIDs() { return m_LocalFileIDs; }
    void addLocalFileID(quint32 id) { CIdList::addUnique(m_LocalFileIDs, id); }
    void addLocalFileIDs(const QList<quint32>& ids) { CIdList::addUnique(m_LocalFileIDs, ids); }
    void clearLocalFileIDs() { m_LocalFileIDs.clear(); }
    QStringList& getGlobalFileIDs() { return m_GlobalFileIDs; }
    const QStringList& getGlobalFileIDs() const { return m_GlobalFileIDs; }
    void addGlobalFileID(const QString& id) { CIdList::addUnique(m_GlobalFileIDs, id); }
    void addGlobalFileIDs(const QStringList& ids) { CIdList::addUnique(m_GlobalFileIDs, ids); }
    void clearGlobalFileIDs() { m_GlobalFileIDs.clear(); }

protected:
    CEventFileRecoveredFromTrash(const CEventFileRecoveredFromTrash& other) = default;
    KL_EVENT_FIELDS

    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIDs;
};
