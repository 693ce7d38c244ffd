#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A member leaves the space.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserLeaves, CClientMessageUser, false);
