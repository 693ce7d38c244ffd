#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

#include "dbapi/CDBAPIFrame.h"

class CDBEventInEntry;
class CDBEventOutEntry;

// The statements of CDBEventQueuesAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_EVENT_QUEUE_STATEMENTS(X)                                                                             \
    X(InsertEventIn)                                                                                                   \
    X(UpdateEventIn)                                                                                                   \
    X(UpdateEventInStateQuery)                                                                                         \
    X(UpdateEventInStatusBySpace)                                                                                      \
    X(GetEventsInByStatus)                                                                                             \
    X(DeleteEventInBySpaceIDEntryQuery)                                                                                \
    X(InsertEventOut)                                                                                                  \
    X(UpdateEventStatusOut)                                                                                            \
    X(UpdateEventStatusAllOut)                                                                                         \
    X(ResetEventsOutFrom)                                                                                              \
    X(GetNewEventsOut)                                                                                                 \
    X(GetSpaceEventListOut)                                                                                            \
    X(PendingEventOutCountQuery)                                                                                       \
    X(DeleteEventOutBySpaceIDEntryQuery)                                                                               \
    X(DeleteEventOut)                                                                                                  \
    X(DeleteEventIn)                                                                                                   \
    X(DeleteEventsInByStateQuery)                                                                                      \
    X(UpdateEventStatusIn)                                                                                             \
    X(GetEventsInBySpaceAndStatus)                                                                                     \
    X(GetAllEventsIn)                                                                                                  \
    X(EventInCountQuery)

// Its statements on value lists (CDBPreparedStatement).
#define KL_DBAPI_EVENT_QUEUE_LIST_STATEMENTS(X) X(DeleteEventsOutQuery)

// The event queues: the events received from the server and waiting to be
// applied (tbl_eventin), and the events made here and waiting to be sent
// (tbl_eventout), each moving through its states.
class CDBEventQueuesAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_EVENT_QUEUE_STATEMENTS)
    KL_DBAPI_DECLARE_LIST_STATEMENTS(KL_DBAPI_EVENT_QUEUE_LIST_STATEMENTS)

    bool deleteEventOut(quint32 spaceID, quint32 eventID);
    // True when every listed row was deleted; an empty list deletes nothing and is true.
    bool deleteEventsOut(const QList<QVariant>& eventIDs);
    bool deleteEventsInByState(quint32 spaceID, quint32 eventStatus);
    bool updateEventStatusIn(quint32 spaceID, quint32 eventStatus);
    bool getEventsInBySpaceAndStatus(quint32 spaceID, QList<CDBEventInEntry>& events);
    bool getAllEventsIn(QList<CDBEventInEntry>& events);

    // ---- inserting and reading -----------------------------------------------------------------------
    // Every queued event starts in state 1; the new row's ID is handed back.
    bool insertEventIn(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 flags,
                       const QByteArray& creatorID, quint32 eventStatus);
    bool updateEventInStatusBySpace(quint32 spaceID, quint32 newStatus, quint32 oldStatus);
    // Appends the rows of one state in ID order; true when the list is not empty afterwards.
    bool getEventsInByStatus(QList<CDBEventInEntry>& events, quint32 status);
    bool insertEventOut(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 eventStatus);
    // Marks at most 500 waiting (state 1) events of the space, lowest ID first.
    bool updateEventStatusOut(quint32 spaceID, quint32 status);
    // Every outgoing event back to state 1.
    bool updateEventStatusAllOut();
    // The space's taken events (state 2) from the row on back to state 1.
    bool resetEventsOutFrom(quint32 spaceID, quint32 fromEventID);
    // Appends the space's events in state 2 in ID order; true when the list is not empty afterwards.
    bool getNewEventsOut(QList<CDBEventOutEntry>& events, quint32 spaceID);

    // ---- state changes of incoming events ------------------------------------------------------------
    bool updateEventIn(quint32 spaceID, quint32 id, const QByteArray& event, quint32 status);
    bool updateEventInState(quint32 spaceID, quint32 id, quint32 status);
    // A row that is gone already is logged, not an error.
    bool deleteEventIn(quint32 spaceID, quint32 id);

protected:
    CDBEventQueuesAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_EVENT_QUEUE_STATEMENTS, KL_DBAPI_EVENT_QUEUE_LIST_STATEMENTS)
};
