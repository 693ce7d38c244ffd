#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"

// A conflict was resolved with a new version, whose content travels with the message.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageResolvingConflict, CClientMessageFileCreated, true);
