#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A folder was moved and renamed.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFolderMovedAndRenamed, CClientMessageFile, false);
