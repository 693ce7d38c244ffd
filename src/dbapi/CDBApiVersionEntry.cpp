#include "dbapi/CDBApiVersionEntry.h"

namespace
{
QList<QVariant> converted(const QList<QVariant>& values, bool asBytes)
{
    QList<QVariant> result;
    result.reserve(values.size());
    for (const QVariant& value : values)
        result.append(asBytes ? QVariant(value.toByteArray()) : QVariant(value.toInt()));
    return result;
}
} // namespace

CDBApiVersionEntry::CDBApiVersionEntry() = default;

CDBApiVersionEntry::CDBApiVersionEntry(const CDBApiVersionEntry& other)
    : Policy::SafeCloneable<CDBApiVersionEntry, CDBVersionEntry>(other)
    , m_SpaceGlobalID(other.m_SpaceGlobalID.toByteArray())
    , m_FileGlobalID(other.m_FileGlobalID.toByteArray())
    , m_DisplayParentGlobalIDs(converted(other.m_DisplayParentGlobalIDs, true))
    , m_DisplayParentVersionNos(converted(other.m_DisplayParentVersionNos, false))
    , m_IsConflicted(other.m_IsConflicted.toBool())
{
}

CDBApiVersionEntry& CDBApiVersionEntry::operator=(const CDBApiVersionEntry& other)
{
    if (this != &other) {
        CDBVersionEntry::operator=(other);
        m_SpaceGlobalID = QVariant(other.m_SpaceGlobalID.toByteArray());
        m_FileGlobalID = QVariant(other.m_FileGlobalID.toByteArray());
        m_DisplayParentGlobalIDs = converted(other.m_DisplayParentGlobalIDs, true);
        m_DisplayParentVersionNos = converted(other.m_DisplayParentVersionNos, false);
        m_IsConflicted = QVariant(other.m_IsConflicted.toBool());
    }
    return *this;
}

CDBApiVersionEntry::~CDBApiVersionEntry() = default;
