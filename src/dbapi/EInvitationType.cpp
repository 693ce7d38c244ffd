#include "dbapi/EInvitationType.h"

int registerInvitationTypeMetaType()
{
    static const int id = qRegisterMetaType<EInvitationType>("EInvitationType");
    return id;
}
