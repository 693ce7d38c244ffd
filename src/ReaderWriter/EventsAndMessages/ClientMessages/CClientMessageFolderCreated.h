#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A folder was created; it takes the message's extended global id.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFolderCreated, CClientMessageFile, false);
