#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionCreated.h"

// A new file with its first version; its content travels with the message.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFirstFileCreated, CClientMessageVersionCreated, true);
