#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageSpace.h"

// The space is to be brought to a newer format version.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageSpaceUpdateVersion, CClientMessageSpace, false);
