#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A folder was moved.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFolderMoved, CClientMessageFile, false);
