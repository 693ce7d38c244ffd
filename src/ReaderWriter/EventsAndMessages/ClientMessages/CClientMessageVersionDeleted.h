#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileDeleted.h"

// A version was deleted.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageVersionDeleted, CClientMessageFileDeleted, false);
