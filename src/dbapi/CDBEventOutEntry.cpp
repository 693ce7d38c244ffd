#include "dbapi/CDBEventOutEntry.h"

CDBEventOutEntry::CDBEventOutEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_EventStatus(QVariant(QVariant::UInt))
    , m_Event(QVariant(QVariant::ByteArray))
{
}

CDBEventOutEntry::CDBEventOutEntry(const CDBEventOutEntry& other)
    : Policy::SafeCloneable<CDBEventOutEntry, CDBEntry>(other)
    , m_ID(QVariant(other.m_ID.toUInt()))
    , m_SpaceID(QVariant(other.m_SpaceID.toUInt()))
    , m_EventStatus(QVariant(other.m_EventStatus.toUInt()))
    , m_Event(QVariant(other.m_Event.toByteArray()))
{
}

CDBEventOutEntry& CDBEventOutEntry::operator=(const CDBEventOutEntry& other)
{
    if (this != &other) {
        m_ID = QVariant(other.m_ID.toUInt());
        m_SpaceID = QVariant(other.m_SpaceID.toUInt());
        m_EventStatus = QVariant(other.m_EventStatus.toUInt());
        m_Event = QVariant(other.m_Event.toByteArray());
    }
    return *this;
}

CDBEventOutEntry::~CDBEventOutEntry() = default;
