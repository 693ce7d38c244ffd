#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A member was removed from the space.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserKicked, CClientMessageUser, false);
