#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The blob of a version is now present locally, so the version can be put in
// place. Internal: it never travels to other members.
class CEventDownloadFinished : public AEvent
{
public:
    KL_EVENT_CLASS(CEventDownloadFinished)

    explicit CEventDownloadFinished(QObject* parent = nullptr)
        : AEvent(parent)
    {
    }

    // The global id of the version whose blob finished its transfer.
    const QString& getVersionId() const { return m_VersionId; }
    void setVersionId(const QString& versionId) { m_VersionId = versionId; }

protected:
    CEventDownloadFinished(const CEventDownloadFinished& other) = default;
    KL_EVENT_FIELDS

    QString m_VersionId;
};
