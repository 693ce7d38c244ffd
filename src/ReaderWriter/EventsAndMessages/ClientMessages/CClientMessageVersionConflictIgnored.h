#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"

// A conflict was dismissed; no new content.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageVersionConflictIgnored, CClientMessageFileCreated, false);
