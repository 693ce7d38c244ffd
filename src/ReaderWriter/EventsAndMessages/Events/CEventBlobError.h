#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"

// A version's blob could not be archived, uploaded or downloaded; the version is
// named by blobGlobalID when that is set, by versionLocalID otherwise.
class CEventBlobError : public CEventsError
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 68;
    static constexpr int kVersion = 1001;

    explicit CEventBlobError(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventBlobError* clone() const override;

    quint32 getVersionLocalID() const;
    void setVersionLocalID(quint32 versionLocalID);
    QString getBlobGlobalID() const;
    void setBlobGlobalID(const QString& blobGlobalID);

protected:
    CEventBlobError(const CEventBlobError& other);

    quint32 m_VersionLocalID = 0;
    QString m_BlobGlobalID = QStringLiteral("");
};
