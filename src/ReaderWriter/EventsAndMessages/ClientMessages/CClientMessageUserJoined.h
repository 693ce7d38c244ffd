#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A member joined the space.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserJoined, CClientMessageUser, false);
