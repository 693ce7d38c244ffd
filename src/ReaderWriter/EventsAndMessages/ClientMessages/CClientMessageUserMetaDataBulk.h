#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

// Several meta values of a member.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageUserMetaDataBulk, CClientMessageUser, false);
