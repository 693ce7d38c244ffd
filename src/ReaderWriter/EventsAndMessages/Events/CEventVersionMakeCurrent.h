#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// An older version is made current: a new version is created from the content of
// the chosen (cloned) version; the conflicted versions of that moment are listed.
// The local lists are filled here, the global ones by the message builder.
class CEventVersionMakeCurrent : public CEventFileCreated
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventVersionMakeCurrent)

    explicit CEventVersionMakeCurrent(QObject* parent = nullptr)
        : CEventFileCreated(parent)
    {
    }

    QString getFileGlobalID() const { return m_FileGlobalID; }
    void setFileGlobalID(const QString& fileGlobalID) { m_FileGlobalID = fileGlobalID; }
    quint32 getLocalFileID() const { return m_LocalFileID; }
    void setLocalFileID(quint32 localFileID) { m_LocalFileID = localFileID; }
    quint32 getNewVersionLocalID() const { return m_NewVersionLocalID; }
    void setNewVersionLocalID(quint32 newVersionLocalID) { m_NewVersionLocalID = newVersionLocalID; }
    quint32 getClonedVersionLocalID() const { return m_ClonedVersionLocalID; }
    void setClonedVersionLocalID(quint32 clonedVersionLocalID) { m_ClonedVersionLocalID = clonedVersionLocalID; }
    QString getClonedVersionId() const { return m_ClonedVersionId; }
    void setClonedVersionId(const QString& clonedVersionId) { m_ClonedVersionId = clonedVersionId; }
    QStringList& getGlobalVersionIDs() { return m_GlobalVersionIDs; }
    void addGlobalVersionID(const QString& id) { CIdList::addUnique(m_GlobalVersionIDs, id); }
    void addGlobalVersionIDs(const QStringList& ids) { CIdList::addUnique(m_GlobalVersionIDs, ids); }
    QList<quint32>& getVersionIDs() { return m_VersionIDs; }
    void addVersionID(quint32 id) { CIdList::addUnique(m_VersionIDs, id); }
    void setVersionIDs(const QList<quint32>& ids) { CIdList::addUnique(m_VersionIDs, ids); }
    void clearVersionIDs() { m_VersionIDs.clear(); }
    const QString& getNewVersionId() const { return m_NewVersionId; }
    void setNewVersionId(const QString& newVersionId) { m_NewVersionId = newVersionId; }

protected:
    CEventVersionMakeCurrent(const CEventVersionMakeCurrent& other) = default;
    KL_EVENT_FIELDS

    QString m_FileGlobalID = QStringLiteral("");
    quint32 m_LocalFileID = 0;
    quint32 m_NewVersionLocalID = 0;
    QString m_NewVersionId = QStringLiteral("");
    quint32 m_ClonedVersionLocalID = 0;
    QString m_ClonedVersionId = QStringLiteral("");
    QStringList m_GlobalVersionIDs;
    QList<quint32> m_VersionIDs;

private:
    static void readOlderForm(AEvent& event);
};
