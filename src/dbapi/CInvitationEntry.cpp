#include "dbapi/CInvitationEntry.h"

CInvitationEntry::CInvitationEntry()
    : m_ID(QVariant::UInt)
    , m_ServerMessageID(QVariant::UInt)
    , m_Type(static_cast<QVariant::Type>(registerInvitationTypeMetaType()))
    , m_Created(QVariant::DateTime)
    , m_PutOnHold(QVariant::DateTime)
    , m_GlobalID(QVariant::String)
    , m_RegServerName(QVariant::String)
    , m_SpaceName(QVariant::String)
    , m_Inviter(QVariant::String)
    , m_MessageText(QVariant::String)
{
}

CInvitationEntry::~CInvitationEntry() = default;
