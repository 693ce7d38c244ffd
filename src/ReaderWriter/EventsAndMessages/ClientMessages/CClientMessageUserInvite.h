#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A member invited a person.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserInvite, CClientMessageUser, false);
