#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A member got new rights.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserDataChangedRights, CClientMessageUser, false);
