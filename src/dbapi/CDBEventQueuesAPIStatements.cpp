// CDBEventQueuesAPI: the incoming and outgoing event queues (tbl_eventin,
// tbl_eventout).
// The statement accessors.
#include "dbapi/CDBEventQueuesAPI.h"

#include "dbapi/CDBStatement.h"

KL_DBAPI_STATEMENT(
    CDBEventQueuesAPI, InsertEventIn,
    CDBStatement::insertInto("tbl_eventin", "ID, SpaceID, EventStatus, Flags, CreatorID, Event",
                             ":einID, :einSpaceID, :einEventStatus, :einFlags, :einCreatorID, :einEvent"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, UpdateEventIn,
                   CDBStatement::update("tbl_eventin", "Event = :einEvent , EventStatus = :einEventStatus",
                                        "SpaceID = :einSpaceID AND ID = :einID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, UpdateEventInStateQuery,
                   CDBStatement::update("tbl_eventin", "EventStatus = :einEventStatus",
                                        "SpaceID = :einSpaceID AND ID = :einID AND EventStatus != :einEventStatus_1"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, UpdateEventInStatusBySpace,
                   CDBStatement::update("tbl_eventin", "EventStatus = :einEventStatus",
                                        "SpaceID = :einSpaceID AND EventStatus = :einEventStatus_1"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, GetEventsInByStatus,
                   CDBStatement::select("tbl_eventin", "ID, SpaceID, EventStatus, Event",
                                        "EventStatus = :einEventStatus", nullptr, nullptr, "ID ASC"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, DeleteEventInBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_eventin", "SpaceID = :einSpaceID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, InsertEventOut,
                   CDBStatement::insertInto("tbl_eventout", "ID, SpaceID, EventStatus, Event",
                                            ":eoutID, :eoutSpaceID, :eoutEventStatus, :eoutEvent"))

// The batch limit is part of the condition: one statement marks the
// oldest waiting events of the space, so that events queued meanwhile
// either belong to the batch or stay waiting.
KL_DBAPI_STATEMENT(CDBEventQueuesAPI, UpdateEventStatusOut,
                   CDBStatement::update("tbl_eventout", "EventStatus = :eoutEventStatus",
                                        "SpaceID = :eoutSpaceID AND EventStatus = 1 ORDER BY ID LIMIT 500 "))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, UpdateEventStatusAllOut,
                   CDBStatement::update("tbl_eventout", "EventStatus = :eoutEventStatus"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, ResetEventsOutFrom,
                   CDBStatement::update("tbl_eventout", "EventStatus = 1",
                                        "SpaceID = :eoutSpaceID AND EventStatus = 2 AND ID >= :eoutID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, GetNewEventsOut,
                   CDBStatement::select("tbl_eventout", "ID, SpaceID, EventStatus, Event",
                                        "EventStatus = 2 AND SpaceID = :eoutSpaceID", nullptr, nullptr, "ID ASC"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, GetSpaceEventListOut,
                   CDBStatement::select("tbl_space s  , tbl_eventout e ", "distinct s.id, s.priority",
                                        "s.id = e.spaceid and e.eventstatus = 1 ", nullptr, nullptr, "s.priority desc"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, PendingEventOutCountQuery,
                   CDBStatement::select("tbl_eventout", "count(ID)", "EventStatus IN (0,1) AND SpaceID = :eoutSpaceID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, DeleteEventOutBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_eventout", "SpaceID = :eoutSpaceID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, DeleteEventOut,
                   CDBStatement::deleteFrom("tbl_eventout", "SpaceID = :eoutSpaceID AND ID = :eoutID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, DeleteEventIn,
                   CDBStatement::deleteFrom("tbl_eventin", "SpaceID = :einSpaceID AND ID = :einID"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, DeleteEventsInByStateQuery,
                   CDBStatement::deleteFrom("tbl_eventin", "SpaceID = :einSpaceID AND EventStatus = :einEventStatus"))

KL_DBAPI_LIST_STATEMENT(CDBEventQueuesAPI, DeleteEventsOutQuery,
                        CDBStatement::deleteFrom("tbl_eventout", "ID IN ( :eoutID )"))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, UpdateEventStatusIn,
                   CDBStatement::update(QStringLiteral("tbl_eventin"), QStringLiteral("EventStatus = :einEventStatus"),
                                        QStringLiteral("SpaceID = :einSpaceID AND EventStatus > %1 ").arg(0u)))

KL_DBAPI_STATEMENT(
    CDBEventQueuesAPI, GetEventsInBySpaceAndStatus,
    CDBStatement::select(QStringLiteral("tbl_eventin"), QStringLiteral("ID, SpaceID, EventStatus, Event"),
                         QStringLiteral("EventStatus IN ( %1 , %2 ) AND SpaceID = :einSpaceID").arg(1u).arg(2u),
                         QString(), QString(), QStringLiteral("ID ASC")))

KL_DBAPI_STATEMENT(CDBEventQueuesAPI, GetAllEventsIn,
                   CDBStatement::select(QStringLiteral("tbl_eventin"),
                                        QStringLiteral("ID, SpaceID, EventStatus, Event"),
                                        QStringLiteral("EventStatus IN ( %1, %2 ) ").arg(1u).arg(2u), QString(),
                                        QString(), QStringLiteral("ID ASC")))

// The events of other devices that wait for the synchronizer and carry
// neither of the two given flag bits.
KL_DBAPI_STATEMENT(
    CDBEventQueuesAPI, EventInCountQuery,
    CDBStatement::select(
        QStringLiteral("tbl_eventin"), QStringLiteral("count(ID)"),
        QStringLiteral("EventStatus = %1 AND SpaceID = :einSpaceID AND ( Flags & :einFlags ) = 0 AND ( Flags & "
                       ":einFlags_1 ) = 0 AND ( CreatorID IS NULL OR CreatorID != :einCreatorID )")
            .arg(1u),
        QString(), QString(), QString()))
