#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was modified.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileModified, CClientMessageFile, false);
