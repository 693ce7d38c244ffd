#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "dbapi/CDBAPIFrame.h"

class CDBUploadEntry;

// The statements of CDBTransferQueuesAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_TRANSFER_QUEUE_STATEMENTS(X)                                                                          \
    X(GetAllUploads)                                                                                                   \
    X(DeleteTransferIn)                                                                                                \
    X(InsertTransferIn)                                                                                                \
    X(UpdateTransferIn)                                                                                                \
    X(ResetTransferIn)                                                                                                 \
    X(ResetTransferInBySpace)                                                                                          \
    X(TransferInTable)                                                                                                 \
    X(DeleteTransferInBySpaceIDEntryQuery)                                                                             \
    X(AddTransferOut)                                                                                                  \
    X(UpdateTransferOutState)                                                                                          \
    X(UpdateTransferOut)                                                                                               \
    X(ResetTransferOut)                                                                                                \
    X(DeleteTransferOut)                                                                                               \
    X(DeleteTransferOutEntryQuery)                                                                                     \
    X(DeleteTransferOutEntriesByFileIDQuery)                                                                           \
    X(DeleteTransferOutBySpaceIDEntryQuery)                                                                            \
    X(GetTransferOutByFileQuery)                                                                                       \
    X(TransferOutEventCountQuery)                                                                                      \
    X(MessageUploadCountBySpaceID)                                                                                     \
    X(InsertTransferLoad)                                                                                              \
    X(GetAllDownloads)                                                                                                 \
    X(DeleteTransferLoadEntryQuery)                                                                                    \
    X(DeleteTransferLoadEntriesByFileIDQuery)                                                                          \
    X(DeleteTransferLoadBySpaceIDEntryQuery)                                                                           \
    X(AddTransferDelete)                                                                                               \
    X(TransferDeleteTable)                                                                                             \
    X(DeleteTransferDeleteEntryQuery)                                                                                  \
    X(DeleteTransferDeleteBySpaceIDEntryQuery)                                                                         \
    X(InsertLogPosition)                                                                                               \
    X(UpdateLogPosition)                                                                                               \
    X(GetLogPosition)                                                                                                  \
    X(DeleteLogPositionBySpaceIDEntryQuery)

// The transfer queues: message files to apply (tbl_transferin), uploads
// (tbl_transferout), blobs to download (tbl_transferload) and to delete on the
// server (tbl_transferdelete), and the positions reached in each server log
// (tbl_logposition).
class CDBTransferQueuesAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_TRANSFER_QUEUE_STATEMENTS)

    // ---- transfer queues and server log positions ----------------------------------------------------
    bool resetTransferIn();
    bool resetTransferInStatus(quint32 spaceID);
    bool resetTransferOutStatus();
    bool insertTransferOut(const QString& parentGlobalID, quint32 spaceID, quint32 type, quint32 status,
                           const QString& file, quint64 position, bool flag, quint32 eventCount, quint32& id);
    bool deleteTransferOutEntry(quint32 spaceID, const QByteArray& file);
    // Run before the file's version rows go: the uploads are found through them.
    bool deleteTransferOutEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteTransferLoadEntry(quint32 spaceID, const QByteArray& globalID);
    bool deleteTransferLoadEntriesByFileID(quint32 spaceID, quint32 fileID);
    // A global ID ending in "M" names a message file: nothing is queued and the result is true.
    bool addTransferDelete(quint32 spaceID, const QByteArray& globalID, bool flag);
    bool deleteTransferDeleteEntry(quint32 spaceID, const QByteArray& globalID);
    // The position is stored with every ":" replaced by "_".
    bool insertLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID, quint64 msgSize);
    bool updateLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID, quint64 msgSize);
    bool getLogPositionEntry(quint32 spaceID, const QByteArray& globalID, QByteArray& logPosition, quint64& msgSize);

    // ---- queue rows and their states -----------------------------------------------------------------
    quint32 insertTransferIn(quint32 spaceID, const QString& file, quint32 status);
    // A blob already queued is 0 without an exception unless reportDuplicate is set.
    quint32 insertTransferLoad(quint32 spaceID, const QString& globalID, quint32 priority, const QString& fileName,
                               qint64 size, bool reportDuplicate);
    bool updateTransferInState(quint32 spaceID, quint32 id, quint32 status);
    bool deleteTransferIn(quint32 spaceID, quint32 id);
    bool updateTransferOutState(quint64 status, quint64 id);
    bool updateTransferOutPosition(quint64 position, quint64 id);
    bool deleteTransferOut(quint32 spaceID, quint32 id);
    // Appends new records, which the caller owns.
    bool getAllUploads(QList<CDBUploadEntry*>& uploads);

protected:
    CDBTransferQueuesAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_TRANSFER_QUEUE_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
