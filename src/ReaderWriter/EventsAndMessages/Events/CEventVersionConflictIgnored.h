#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

// The conflict of the given versions is dismissed without a new version.
class CEventVersionConflictIgnored : public CEventFileCreated
{
public:
    static constexpr quint8 kClassType = 26;
    static constexpr int kVersion = 1001;

    explicit CEventVersionConflictIgnored(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventVersionConflictIgnored* clone() const override;

    QString getFileGlobalID() const;
    void setFileGlobalID(const QString& fileGlobalID);
    quint32 getLocalFileID() const;
    void setLocalFileID(quint32 localFileID);
    QStringList& getConflictedGlobalVersionIDs();
    void addConflictedGlobalVersionID(const QString& id);
    void addConflictedGlobalVersionIDs(const QStringList& ids);
    QList<quint32>& getConflictedVersionIDs();
    void addConflictedVersionID(quint32 id);
    void setConflictedVersionIDs(const QList<quint32>& ids);
    void clearConflictedVersionIDs();

protected:
    CEventVersionConflictIgnored(const CEventVersionConflictIgnored& other);

    QString m_FileGlobalID;
    quint32 m_LocalFileID = 0;
    QStringList m_ConflictedGlobalVersionIDs;
    QList<quint32> m_ConflictedVersionIDs;
};
