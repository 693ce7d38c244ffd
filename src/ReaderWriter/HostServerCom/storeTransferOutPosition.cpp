#include "ReaderWriter/HostServerCom/storeTransferOutPosition.h"

#include "dbapi/CDBSpaceModelAPI.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

void storeTransferOutPosition(CDBSpaceModelAPI* db, quint64 position, quint64 transferID)
{
    if (!db)
        return;
    bool stored = true;
    catchAndLog(CFailureLog::headline(QStringLiteral("Failed to updateTransferOutPosition failed.")).describedBelow(),
                [&] { stored = db->updateTransferOutPosition(position, transferID); });
    if (!stored) {
        KL_CRITICAL << "Failed to updateTransferOutPosition failed.";
    }
}
