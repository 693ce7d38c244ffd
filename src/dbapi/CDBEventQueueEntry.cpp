#include "dbapi/CDBEventQueueEntry.h"

CDBEventQueueEntry::CDBEventQueueEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_EventStatus(QVariant(QVariant::UInt))
    , m_Event(QVariant(QVariant::ByteArray))
{
}

CDBEventQueueEntry::CDBEventQueueEntry(const CDBEventQueueEntry& other)
    : CDBEntry(other)
    , m_ID(QVariant(other.m_ID.toUInt()))
    , m_SpaceID(QVariant(other.m_SpaceID.toUInt()))
    , m_EventStatus(QVariant(other.m_EventStatus.toUInt()))
    , m_Event(QVariant(other.m_Event.toByteArray()))
{
}

CDBEventQueueEntry& CDBEventQueueEntry::operator=(const CDBEventQueueEntry& other)
{
    if (this != &other) {
        m_ID = QVariant(other.m_ID.toUInt());
        m_SpaceID = QVariant(other.m_SpaceID.toUInt());
        m_EventStatus = QVariant(other.m_EventStatus.toUInt());
        m_Event = QVariant(other.m_Event.toByteArray());
    }
    return *this;
}

CDBEventQueueEntry::~CDBEventQueueEntry() = default;
