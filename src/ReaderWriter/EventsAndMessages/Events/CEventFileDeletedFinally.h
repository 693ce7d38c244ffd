#pragma once

#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"

// A file was deleted for good, with the listed versions. The inherited deletion
// time is kept in memory but is not part of this class's binary form.
class CEventFileDeletedFinally : public CEventFileDeleted
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileDeletedFinally)

    explicit CEventFileDeletedFinally(QObject* parent = nullptr)
        : CEventFileDeleted(parent)
    {
    }

    QStringList& getGlobalVersionIDs() { return m_GlobalVersionIDs; }
    const QStringList& getGlobalVersionIDs() const { return m_GlobalVersionIDs; }
    void addGlobalVersionID(const QString& id) { CIdList::addUnique(m_GlobalVersionIDs, id); }
    void addGlobalVersionIDs(const QStringList& ids) { CIdList::addUnique(m_GlobalVersionIDs, ids); }

protected:
    CEventFileDeletedFinally(const CEventFileDeletedFinally& other) = default;
    KL_EVENT_FIELDS

    QStringList m_GlobalVersionIDs;
};
