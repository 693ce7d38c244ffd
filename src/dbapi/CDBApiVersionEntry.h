#pragma once

#include <QList>
#include <QVariant>

#include "dbapi/CDBVersionEntry.h"
#include "dbapi/SafeCloneable.h"

// A version as the local socket API reports it: the version row, the global IDs
// of its space and file, and one element per display parent (filled from
// consecutive result rows of the same version).
class CDBApiVersionEntry : public Policy::SafeCloneable<CDBApiVersionEntry, CDBVersionEntry>
{
public:
    CDBApiVersionEntry();
    CDBApiVersionEntry(const CDBApiVersionEntry& other);
    CDBApiVersionEntry& operator=(const CDBApiVersionEntry& other);
    ~CDBApiVersionEntry() override;

    QVariant m_SpaceGlobalID;            // select column "s.GlobalID"
    QVariant m_FileGlobalID;             // select column "f.GlobalID"
    QList<QVariant> m_DisplayParentGlobalIDs;  // alias "DisplayParentGLobalID", one per row
    QList<QVariant> m_DisplayParentVersionNos; // alias "DisplayParentVersionNo", one per row
    QVariant m_IsConflicted;             // set by the socket API, never by a statement
};
