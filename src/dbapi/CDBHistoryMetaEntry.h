#pragma once

#include <QString>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// A name/value entry of a history item (tbl_historymeta).
class CDBHistoryMetaEntry : public Policy::SafeCloneable<CDBHistoryMetaEntry, CDBEntry>
{
public:
    CDBHistoryMetaEntry() = default;
    CDBHistoryMetaEntry(const QString& name, const QString& value);
    CDBHistoryMetaEntry(const CDBHistoryMetaEntry& other) = default;
    CDBHistoryMetaEntry& operator=(const CDBHistoryMetaEntry& other) = default;
    ~CDBHistoryMetaEntry() override;

    QString m_Name;
    QString m_Value;
};
