// CDBTransferQueuesAPI: the transfer queues (tbl_transferin, tbl_transferout,
// tbl_transferload, tbl_transferdelete) and the server log positions
// (tbl_logposition).
// The statement accessors.
#include "dbapi/CDBTransferQueuesAPI.h"

#include "dbapi/CDBStatement.h"

KL_DBAPI_STATEMENT(
    CDBTransferQueuesAPI, GetAllUploads,
    CDBStatement::select("tbl_transferout",
                         "ID , SpaceID , Type , Status , Position , Flags , EventCount , ParentGlobalID , File",
                         "Status = 42 OR Status = 777", nullptr, nullptr, "ID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, DeleteTransferIn,
                   CDBStatement::deleteFrom("tbl_transferin", "SpaceID = :tinSpaceID AND ID = :tinID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, InsertTransferIn,
                   CDBStatement::insertInto("tbl_transferin", "SpaceID, File, Status",
                                            ":tinSpaceID, :tinFile, :tinStatus"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, UpdateTransferIn,
                   CDBStatement::update("tbl_transferin", "Status = :tinStatus",
                                        "SpaceID = :tinSpaceID AND ID = :tinID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, ResetTransferIn,
                   CDBStatement::update("tbl_transferin", "Status = :tinStatus", "Status = 3"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, ResetTransferInBySpace,
                   CDBStatement::update("tbl_transferin", "Status = :tinStatus",
                                        "SpaceID = :tinSpaceID AND Status = 5"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, TransferInTable,
                   CDBStatement::select("tbl_transferin", "ID, SpaceID, File", "Status = :tinStatus", nullptr, nullptr,
                                        " ID "))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, DeleteTransferInBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_transferin", "SpaceID = :tinSpaceID"))

KL_DBAPI_REPORTED_STATEMENT(
    CDBTransferQueuesAPI, AddTransferOut,
    CDBStatement::insertInto("tbl_transferout",
                             "SpaceID, Position, ParentGlobalID, Type, File, Status, Flags, EventCount",
                             ":toutSpaceID, :toutPosition, :toutParentGlobalID, :toutType, :toutFile, "
                             ":toutStatus, :toutFlags, :toutEventCount"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, UpdateTransferOutState,
                            CDBStatement::update("tbl_transferout", "Status = :toutStatus", "ID = :toutID"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, UpdateTransferOut,
                            CDBStatement::update("tbl_transferout", "Position = :toutPosition", "ID = :toutID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, ResetTransferOut,
                   CDBStatement::update("tbl_transferout", "Status = 42", "Status = :toutStatus"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferOut,
                            CDBStatement::deleteFrom("tbl_transferout", "SpaceID = :toutSpaceID AND ID = :toutID"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferOutEntryQuery,
                            CDBStatement::deleteFrom("tbl_transferout", "SpaceID = :toutSpaceID AND File = :toutFile"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferOutEntriesByFileIDQuery,
                            CDBStatement::deleteFrom("tbl_transferout",
                                                     "File IN ( SELECT v.GlobalID FROM tbl_version v WHERE v.SpaceID = "
                                                     ":vSpaceID AND v.FileID = :vFileID )"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferOutBySpaceIDEntryQuery,
                            CDBStatement::deleteFrom("tbl_transferout", "SpaceID = :toutSpaceID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, GetTransferOutByFileQuery,
                   CDBStatement::select("tbl_transferout", "ID", "SpaceID = :toutSpaceID AND File = :toutFile"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, TransferOutEventCountQuery,
                   CDBStatement::select("tbl_transferout", "sum(EventCount)", "SpaceID = :toutSpaceID"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, MessageUploadCountBySpaceID,
                            CDBStatement::select("tbl_transferout", "count(ID)",
                                                 "Status IN (42, 43) AND SpaceID = :toutSpaceID"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, InsertTransferLoad,
                            CDBStatement::insertInto("tbl_transferload", "SpaceID, GlobalID, Priority, FileName, Size",
                                                     ":tloadSpaceID, :tloadGlobalID, :tloadPriority, :tloadFileName, "
                                                     ":tloadSize"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, GetAllDownloads,
                            CDBStatement::select("tbl_transferload", "SpaceID, GlobalID, FileName, Size", nullptr,
                                                 nullptr, nullptr, "Priority, ID"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferLoadEntryQuery,
                            CDBStatement::deleteFrom("tbl_transferload",
                                                     "SpaceID = :tloadSpaceID AND GlobalID = :tloadGlobalID"))

KL_DBAPI_REPORTED_STATEMENT(
    CDBTransferQueuesAPI, DeleteTransferLoadEntriesByFileIDQuery,
    CDBStatement::deleteFrom("tbl_transferload", "GlobalID IN ( SELECT v.GlobalID FROM tbl_version v WHERE v.SpaceID = "
                                                 ":vSpaceID AND v.FileID = :vFileID )"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferLoadBySpaceIDEntryQuery,
                            CDBStatement::deleteFrom("tbl_transferload", "SpaceID = :tloadSpaceID"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, AddTransferDelete,
                            CDBStatement::insertInto("tbl_transferdelete", "SpaceID, GlobalID, Status, Flags",
                                                     ":tdelSpaceID, :tdelGlobalID, :tdelStatus, :tdelFlags"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, TransferDeleteTable,
                            CDBStatement::select("tbl_transferdelete", "ID, SpaceID, Created, GlobalID, Status, Flags"))

KL_DBAPI_REPORTED_STATEMENT(CDBTransferQueuesAPI, DeleteTransferDeleteEntryQuery,
                            CDBStatement::deleteFrom("tbl_transferdelete",
                                                     "SpaceID = :tdelSpaceID AND GlobalID = :tdelGlobalID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, DeleteTransferDeleteBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_transferdelete", "SpaceID = :tdelSpaceID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, InsertLogPosition,
                   CDBStatement::insertInto("tbl_logposition", "SpaceID , LogPosition , GlobalID , MsgSize",
                                            ":lpSpaceID , :lpLogPosition , :lpGlobalID , :lpMsgSize"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, UpdateLogPosition,
                   CDBStatement::update("tbl_logposition", "LogPosition = :lpLogPosition , MsgSize = :lpMsgSize",
                                        "SpaceID = :lpSpaceID AND GlobalID = :lpGlobalID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, GetLogPosition,
                   CDBStatement::select("tbl_logposition", "LogPosition , MsgSize",
                                        "SpaceID = :lpSpaceID AND GlobalID = :lpGlobalID"))

KL_DBAPI_STATEMENT(CDBTransferQueuesAPI, DeleteLogPositionBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_logposition", "SpaceID = :lpSpaceID"))
