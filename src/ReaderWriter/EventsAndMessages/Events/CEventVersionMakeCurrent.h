#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

// An older version is made current: a new version is created from the content of
// the chosen (cloned) version; the conflicted versions of that moment are listed.
// The local lists are filled here, the global ones by the message builder.
class CEventVersionMakeCurrent : public CEventFileCreated
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 62;
    static constexpr int kVersion = 1001;

    explicit CEventVersionMakeCurrent(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventVersionMakeCurrent* clone() const override;

    QString getFileGlobalID() const;
    void setFileGlobalID(const QString& fileGlobalID);
    quint32 getLocalFileID() const;
    void setLocalFileID(quint32 localFileID);
    quint32 getNewVersionLocalID() const;
    void setNewVersionLocalID(quint32 newVersionLocalID);
    quint32 getClonedVersionLocalID() const;
    void setClonedVersionLocalID(quint32 clonedVersionLocalID);
    QString getClonedVersionId() const;
    void setClonedVersionId(const QString& clonedVersionId);
    QStringList& getGlobalVersionIDs();
    void addGlobalVersionID(const QString& id);
    void addGlobalVersionIDs(const QStringList& ids);
    QList<quint32>& getVersionIDs();
    void addVersionID(quint32 id);
    void setVersionIDs(const QList<quint32>& ids);
    void clearVersionIDs();
    const QString& getNewVersionId() const;
    void setNewVersionId(const QString& newVersionId);

protected:
    CEventVersionMakeCurrent(const CEventVersionMakeCurrent& other);

    QString m_FileGlobalID = QStringLiteral("");
    quint32 m_LocalFileID = 0;
    quint32 m_NewVersionLocalID = 0;
    QString m_NewVersionId = QStringLiteral("");
    quint32 m_ClonedVersionLocalID = 0;
    QString m_ClonedVersionId = QStringLiteral("");
    QStringList m_GlobalVersionIDs;
    QList<quint32> m_VersionIDs;
};
