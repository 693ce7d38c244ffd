#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A join marker.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserMarker, CClientMessageUser, false);
