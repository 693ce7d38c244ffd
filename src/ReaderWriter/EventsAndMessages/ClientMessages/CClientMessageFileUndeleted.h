#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was taken out of the trash.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileUndeleted, CClientMessageFile, false);
