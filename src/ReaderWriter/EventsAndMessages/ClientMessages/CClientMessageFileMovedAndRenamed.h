#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was moved and renamed.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileMovedAndRenamed, CClientMessageFile, false);
