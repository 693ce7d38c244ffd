#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// A meta value of a member.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserMetaData, CClientMessageUser, false);
