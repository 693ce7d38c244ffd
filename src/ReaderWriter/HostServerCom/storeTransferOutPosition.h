#pragma once

#include <QtGlobal>

class CDBSpaceModelAPI;

// Stores the confirmed position of an upload in its outgoing transfer row, so
// that an interrupted upload resumes there. A failure is logged and the upload
// goes on; without a database object nothing is stored.
void storeTransferOutPosition(CDBSpaceModelAPI* db, quint64 position, quint64 transferID);
