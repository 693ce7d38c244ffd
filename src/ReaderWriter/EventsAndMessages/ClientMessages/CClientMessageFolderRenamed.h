#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A folder was renamed.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFolderRenamed, CClientMessageFile, false);
