#include "dbapi/CDBEventInEntry.h"

CDBEventInEntry::CDBEventInEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_EventStatus(QVariant(QVariant::UInt))
    , m_Event(QVariant(QVariant::ByteArray))
{
}

CDBEventInEntry::CDBEventInEntry(const CDBEventInEntry& other)
    : Policy::SafeCloneable<CDBEventInEntry, CDBEntry>(other)
    , m_ID(QVariant(other.m_ID.toUInt()))
    , m_SpaceID(QVariant(other.m_SpaceID.toUInt()))
    , m_EventStatus(QVariant(other.m_EventStatus.toUInt()))
    , m_Event(QVariant(other.m_Event.toByteArray()))
{
}

CDBEventInEntry& CDBEventInEntry::operator=(const CDBEventInEntry& other)
{
    if (this != &other) {
        m_ID = QVariant(other.m_ID.toUInt());
        m_SpaceID = QVariant(other.m_SpaceID.toUInt());
        m_EventStatus = QVariant(other.m_EventStatus.toUInt());
        m_Event = QVariant(other.m_Event.toByteArray());
    }
    return *this;
}

CDBEventInEntry::~CDBEventInEntry() = default;
