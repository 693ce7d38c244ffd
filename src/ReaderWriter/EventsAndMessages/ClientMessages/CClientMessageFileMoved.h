#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was moved.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileMoved, CClientMessageFile, false);
