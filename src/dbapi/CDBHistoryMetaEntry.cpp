#include "dbapi/CDBHistoryMetaEntry.h"

CDBHistoryMetaEntry::CDBHistoryMetaEntry(const QString& name, const QString& value)
    : m_Name(name)
    , m_Value(value)
{
}

CDBHistoryMetaEntry::~CDBHistoryMetaEntry() = default;
