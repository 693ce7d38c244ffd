#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

// A conflict is resolved: a new version is created from the content of the chosen
// (cloned) version with the given parents, and the conflict of the given versions ends.
class CEventVersionCreatedResolvingConflict : public CEventFileCreated
{
public:
    static constexpr quint8 kClassType = 25;
    static constexpr int kVersion = 1001;

    explicit CEventVersionCreatedResolvingConflict(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventVersionCreatedResolvingConflict* clone() const override;

    QString getFileGlobalID() const;
    void setFileGlobalID(const QString& fileGlobalID);
    quint32 getLocalFileID() const;
    void setLocalFileID(quint32 localFileID);
    quint32 getClonedVersionLocalID() const;
    void setClonedVersionLocalID(quint32 clonedVersionLocalID);
    QString getClonedVersionId() const;
    void setClonedVersionId(const QString& clonedVersionId);
    QStringList& getParentGlobalVersionIDs();
    void addParentGlobalVersionID(const QString& id);
    void addParentGlobalVersionIDs(const QStringList& ids);
    QList<quint32>& getParentVersionIDs();
    void addParentVersionID(quint32 id);
    void setParentVersionIDs(const QList<quint32>& ids);
    void clearParentVersionIDs();
    QStringList& getConflictedGlobalVersionIDs();
    void addConflictedGlobalVersionID(const QString& id);
    void addConflictedGlobalVersionIDs(const QStringList& ids);
    QList<quint32>& getConflictedVersionIDs();
    void addConflictedVersionID(quint32 id);
    void setConflictedVersionIDs(const QList<quint32>& ids);
    void clearConflictedVersionIDs();

protected:
    CEventVersionCreatedResolvingConflict(const CEventVersionCreatedResolvingConflict& other);

    QString m_FileGlobalID;
    quint32 m_LocalFileID = 0;
    quint32 m_ClonedVersionLocalID = 0;
    QString m_ClonedVersionId;
    QStringList m_ParentGlobalVersionIDs;
    QList<quint32> m_ParentVersionIDs;
    QStringList m_ConflictedGlobalVersionIDs;
    QList<quint32> m_ConflictedVersionIDs;
};
