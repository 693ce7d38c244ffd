#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was renamed.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileRenamed, CClientMessageFile, false);
