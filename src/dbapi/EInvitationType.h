#pragma once

#include <QMetaType>

// The kind of an invitation or registration-server notice, as stored in
// tbl_invitation.Type and carried by queued signals.
enum EInvitationType
{
    eInvitationNone = 0,
    eInvitationInvite = 1,
    eInvitationDeclined = 2,
    eInvitationUserKicked = 3,
    eInvitationKept = 4,
    eInvitationSpaceDeleted = 7,
    eInvitationEmailChanged = 9,
    eInvitationStoreForward = 10,
    eInvitationDepotDataChanged = 11,
    eInvitationDepotKeyHandedOut = 13,
    eInvitationDepotKeyWithdrawn = 14,
    eInvitationInviteEncrypted = 15
};

Q_DECLARE_METATYPE(EInvitationType)

// Registers the type under the name "EInvitationType" once, by whichever code
// needs it first; returns its meta type id.
int registerInvitationTypeMetaType();
