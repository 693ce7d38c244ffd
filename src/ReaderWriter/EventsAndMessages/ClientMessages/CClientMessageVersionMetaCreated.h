#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileDeleted.h"

// A meta value of a version.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageVersionMetaCreated, CClientMessageFileDeleted, false);
