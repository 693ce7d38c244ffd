#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileDeleted.h"

// A file was deleted for good.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileDeletedFinally, CClientMessageFileDeleted, false);
