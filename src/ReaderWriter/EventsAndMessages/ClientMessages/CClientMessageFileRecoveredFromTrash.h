#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

// A file was recovered from the trash with the folders of its former path.
KL_DECLARE_CLIENT_MESSAGE(CClientMessageFileRecoveredFromTrash, CClientMessageFile, false);
