#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was created; its content travels with the message.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileCreated, CClientMessageFile, true);
