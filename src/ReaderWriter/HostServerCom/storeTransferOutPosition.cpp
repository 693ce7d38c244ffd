#include "ReaderWriter/HostServerCom/storeTransferOutPosition.h"

#include <cxxabi.h>

#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/runWithFailureLog.h"
#include "threading/logging/createLogStream.h"

void storeTransferOutPosition(CDBSpaceModelAPI* db, quint64 position, quint64 transferID)
{
    if (!db)
        return;
    try {
        const bool stored = runWithFailureLog("updateTransferOutPosition",
                                              [&] { return db->updateTransferOutPosition(position, transferID); });
        if (!stored) {
            KL_CRITICAL << failedText("updateTransferOutPosition");
        }
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        // Logged by the frame above; the upload goes on.
        delete exception;
    } catch (...) {
    }
}
