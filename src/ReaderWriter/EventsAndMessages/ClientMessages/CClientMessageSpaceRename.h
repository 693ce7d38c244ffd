#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageSpace.h"

// The space got a new name.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageSpaceRename, CClientMessageSpace, false);
