#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"

// A new version; its content travels with the message.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageVersionCreated, CClientMessageFileCreated, true);
