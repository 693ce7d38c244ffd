#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was moved to the trash.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileDeleted, CClientMessageFile, false);
