// CDBAPI: the statements and operations of the incoming and outgoing event
// queues (tbl_eventin, tbl_eventout).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBEventOutEntry.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/appendEventRows.h"
#include "threading/assertions/assertion.h"

// ---- statements on tbl_eventin -------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedInsertEventIn()
{
    return preparedQuery(eInsertEventIn, []() -> QString {
        return CDBStatement::insertInto("tbl_eventin", "ID, SpaceID, EventStatus, Flags, CreatorID, Event",
                                        ":einID, :einSpaceID, :einEventStatus, :einFlags, :einCreatorID, :einEvent");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateEventIn()
{
    return preparedQuery(eUpdateEventIn, []() -> QString {
        return CDBStatement::update("tbl_eventin", "Event = :einEvent , EventStatus = :einEventStatus",
                                    "SpaceID = :einSpaceID AND ID = :einID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateEventInStateQuery()
{
    return preparedQuery(eUpdateEventInStateQuery, []() -> QString {
        return CDBStatement::update("tbl_eventin", "EventStatus = :einEventStatus",
                                    "SpaceID = :einSpaceID AND ID = :einID AND EventStatus != :einEventStatus_1");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateEventInStatusBySpace()
{
    return preparedQuery(eUpdateEventInStatusBySpace, []() -> QString {
        return CDBStatement::update("tbl_eventin", "EventStatus = :einEventStatus",
                                    "SpaceID = :einSpaceID AND EventStatus = :einEventStatus_1");
    });
}

QSqlQuery* CDBAPI::getPreparedGetEventsInByStatus()
{
    return preparedQuery(eGetEventsInByStatus, []() -> QString {
        return CDBStatement::select("tbl_eventin", "ID, SpaceID, EventStatus, Event", "EventStatus = :einEventStatus",
                                    nullptr, nullptr, "ID ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedDeleteEventInBySpaceIDEntryQuery()
{
    return preparedQuery(eDeleteEventInBySpaceIDEntryQuery,
                         []() -> QString { return CDBStatement::deleteFrom("tbl_eventin", "SpaceID = :einSpaceID"); });
}

// ---- statements on tbl_eventout ------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedInsertEventOut()
{
    return preparedQuery(eInsertEventOut, []() -> QString {
        return CDBStatement::insertInto("tbl_eventout", "ID, SpaceID, EventStatus, Event",
                                        ":eoutID, :eoutSpaceID, :eoutEventStatus, :eoutEvent");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateEventStatusOut()
{
    // The batch limit is part of the condition: one statement marks the
    // oldest waiting events of the space, so that events queued meanwhile
    // either belong to the batch or stay waiting.
    return preparedQuery(eUpdateEventStatusOut, []() -> QString {
        return CDBStatement::update("tbl_eventout", "EventStatus = :eoutEventStatus",
                                    "SpaceID = :eoutSpaceID AND EventStatus = 1 ORDER BY ID LIMIT 500 ");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateEventStatusAllOut()
{
    return preparedQuery(eUpdateEventStatusAllOut,
                         []() -> QString { return CDBStatement::update("tbl_eventout", "EventStatus = :eoutEventStatus"); });
}

QSqlQuery* CDBAPI::getPreparedGetNewEventsOut()
{
    return preparedQuery(eGetNewEventsOut, []() -> QString {
        return CDBStatement::select("tbl_eventout", "ID, SpaceID, EventStatus, Event",
                                    "EventStatus = 2 AND SpaceID = :eoutSpaceID", nullptr, nullptr, "ID ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetSpaceEventListOut()
{
    return preparedQuery(eGetSpaceEventListOut, []() -> QString {
        return CDBStatement::select("tbl_space s  , tbl_eventout e ", "distinct s.id, s.priority",
                                    "s.id = e.spaceid and e.eventstatus = 1 ", nullptr, nullptr, "s.priority desc");
    });
}

QSqlQuery* CDBAPI::getPreparedPendingEventOutCountQuery()
{
    return preparedQuery(ePendingEventOutCountQuery, []() -> QString {
        return CDBStatement::select("tbl_eventout", "count(ID)", "EventStatus IN (0,1) AND SpaceID = :eoutSpaceID");
    });
}

QSqlQuery* CDBAPI::getPreparedDeleteEventOutBySpaceIDEntryQuery()
{
    return preparedQuery(eDeleteEventOutBySpaceIDEntryQuery,
                         []() -> QString { return CDBStatement::deleteFrom("tbl_eventout", "SpaceID = :eoutSpaceID"); });
}

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::insertEventIn(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 flags,
                           const QByteArray& creatorID, quint32 eventStatus)
{
    QSqlQuery* query = getPreparedInsertEventIn();
    // The ID stays NULL: the database assigns it.
    query->bindValue(QStringLiteral(":einID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), eventStatus);
    query->bindValue(QStringLiteral(":einEvent"), event);
    query->bindValue(QStringLiteral(":einFlags"), flags);
    query->bindValue(QStringLiteral(":einCreatorID"), creatorID);
    if (!m_Connection.executeQuery(*query))
        return false;
    quint32 newID = 0;
    const bool result = m_Connection.lastInsertID(*query, newID);
    if (!newID)
        klThrowAssert("eventID", __FILE__, __LINE__);
    eventID = newID;
    return result;
}

bool CDBAPI::updateEventInStatusBySpace(quint32 spaceID, quint32 newStatus, quint32 oldStatus)
{
    QSqlQuery* query = getPreparedUpdateEventInStatusBySpace();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), newStatus);
    query->bindValue(QStringLiteral(":einEventStatus_1"), oldStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::getEventsInByStatus(QList<CDBEventInEntry>& events, quint32 status)
{
    QSqlQuery* query = getPreparedGetEventsInByStatus();
    query->bindValue(QStringLiteral(":einEventStatus"), status);
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}

bool CDBAPI::insertEventOut(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 eventStatus)
{
    QSqlQuery* query = getPreparedInsertEventOut();
    query->bindValue(QStringLiteral(":eoutID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":eoutEventStatus"), eventStatus);
    query->bindValue(QStringLiteral(":eoutEvent"), event);
    if (!m_Connection.executeQuery(*query))
        return false;
    quint32 newID = 0;
    const bool result = m_Connection.lastInsertID(*query, newID);
    if (!newID)
        klThrowAssert("eventID", __FILE__, __LINE__);
    eventID = newID;
    return result;
}

bool CDBAPI::updateEventStatusOut(quint32 spaceID, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateEventStatusOut();
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":eoutEventStatus"), status);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateEventStatusAllOut()
{
    QSqlQuery* query = getPreparedUpdateEventStatusAllOut();
    query->bindValue(QStringLiteral(":eoutEventStatus"), 1u);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::getNewEventsOut(QList<CDBEventOutEntry>& events, quint32 spaceID)
{
    QSqlQuery* query = getPreparedGetNewEventsOut();
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}
