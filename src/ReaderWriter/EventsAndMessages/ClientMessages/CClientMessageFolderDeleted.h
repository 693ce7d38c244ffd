#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A folder was moved to the trash with its content.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFolderDeleted, CClientMessageFile, false);
