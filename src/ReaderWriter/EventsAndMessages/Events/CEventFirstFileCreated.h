#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

// A new file together with its first version; both get the global id of the
// message that announces them.
class CEventFirstFileCreated : public CEventVersionCreated
{
public:
    KL_EVENT_CLASS(CEventFirstFileCreated)

    explicit CEventFirstFileCreated(QObject* parent = nullptr)
        : CEventVersionCreated(parent)
    {
    }

    void clearLocalIDs() override;

    quint32 getRelatedVersionLocalID() const { return m_RelatedVersionLocalID; }
    void setRelatedVersionLocalID(quint32 relatedVersionLocalID) { m_RelatedVersionLocalID = relatedVersionLocalID; }
    QString getRelatedVersionId() const { return m_RelatedVersionId; }
    void setRelatedVersionId(const QString& relatedVersionId) { m_RelatedVersionId = relatedVersionId; }

protected:
    CEventFirstFileCreated(const CEventFirstFileCreated& other) = default;
    KL_EVENT_FIELDS

    quint32 m_RelatedVersionLocalID = 0;
    QString m_RelatedVersionId = QStringLiteral("");
};
