#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"

// A version's blob could not be archived, uploaded or downloaded; the version is
// named by blobGlobalID when that is set, by versionLocalID otherwise.
class CEventBlobError : public CEventsError
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventBlobError)

    explicit CEventBlobError(QObject* parent = nullptr)
        : CEventsError(parent)
    {
    }

    quint32 getVersionLocalID() const { return m_VersionLocalID; }
    void setVersionLocalID(quint32 versionLocalID) { setLocked(m_VersionLocalID, versionLocalID); }
    QString getBlobGlobalID() const { return m_BlobGlobalID; }
    void setBlobGlobalID(const QString& blobGlobalID) { setLocked(m_BlobGlobalID, blobGlobalID); }

protected:
    CEventBlobError(const CEventBlobError& other) = default;
    KL_EVENT_FIELDS

    quint32 m_VersionLocalID = 0;
    QString m_BlobGlobalID = QStringLiteral("");
};
