#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"

// An older version was made current as a new version, whose content travels with the message.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageMakeVersionCurrent, CClientMessageFileCreated, true);
