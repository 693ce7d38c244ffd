#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/EInvitationType.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_invitation: an invitation received from the registration
// server. Type holds an EInvitationType value; the list of all invitations
// does not read PutOnHold, so it stays null there.
class CInvitationEntry : public Policy::SafeCloneable<CInvitationEntry, CDBEntry>
{
public:
    CInvitationEntry();
    CInvitationEntry(const CInvitationEntry& other) = default;
    CInvitationEntry& operator=(const CInvitationEntry& other) = default;
    ~CInvitationEntry() override;

    QVariant m_ID;
    QVariant m_ServerMessageID;
    QVariant m_Type;
    QVariant m_Created;
    QVariant m_PutOnHold;
    QVariant m_GlobalID;
    QVariant m_RegServerName;
    QVariant m_SpaceName;
    QVariant m_Inviter;
    QVariant m_MessageText;
};
