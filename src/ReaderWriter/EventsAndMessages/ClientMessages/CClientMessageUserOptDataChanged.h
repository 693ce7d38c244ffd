#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A member's optional personal data changed.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserOptDataChanged, CClientMessageUser, false);
