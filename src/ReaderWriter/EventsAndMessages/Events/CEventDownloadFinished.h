#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The blob of a version is now present locally, so the version can be put in
// place. Internal: it never travels to other members.
class CEventDownloadFinished : public AEvent
{
public:
    static constexpr quint8 kClassType = 59;
    static constexpr int kVersion = 1000;

    explicit CEventDownloadFinished(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventDownloadFinished* clone() const override;

    // The global id of the version whose blob finished its transfer.
    const QString& getVersionId() const;
    void setVersionId(const QString& versionId);

protected:
    CEventDownloadFinished(const CEventDownloadFinished& other);

    QString m_VersionId;
};
