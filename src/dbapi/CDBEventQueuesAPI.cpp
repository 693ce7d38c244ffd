// CDBEventQueuesAPI: the incoming and outgoing event queues (tbl_eventin,
// tbl_eventout).
#include "dbapi/CDBEventQueuesAPI.h"

#include "dbapi/appendEventRows.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBEventOutEntry.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CDBEventQueuesAPI::CDBEventQueuesAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- event queues --------------------------------------------------------------------------------

bool CDBEventQueuesAPI::insertEventIn(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 flags,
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

bool CDBEventQueuesAPI::updateEventInStatusBySpace(quint32 spaceID, quint32 newStatus, quint32 oldStatus)
{
    QSqlQuery* query = getPreparedUpdateEventInStatusBySpace();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), newStatus);
    query->bindValue(QStringLiteral(":einEventStatus_1"), oldStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::getEventsInByStatus(QList<CDBEventInEntry>& events, quint32 status)
{
    QSqlQuery* query = getPreparedGetEventsInByStatus();
    query->bindValue(QStringLiteral(":einEventStatus"), status);
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}

bool CDBEventQueuesAPI::insertEventOut(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 eventStatus)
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

bool CDBEventQueuesAPI::updateEventStatusOut(quint32 spaceID, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateEventStatusOut();
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":eoutEventStatus"), status);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::updateEventStatusAllOut()
{
    QSqlQuery* query = getPreparedUpdateEventStatusAllOut();
    query->bindValue(QStringLiteral(":eoutEventStatus"), 1u);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::resetEventsOutFrom(quint32 spaceID, quint32 fromEventID)
{
    QSqlQuery* query = getPreparedResetEventsOutFrom();
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":eoutID"), fromEventID);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::getNewEventsOut(QList<CDBEventOutEntry>& events, quint32 spaceID)
{
    QSqlQuery* query = getPreparedGetNewEventsOut();
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}

// ---- incoming events -----------------------------------------------------------------------------

bool CDBEventQueuesAPI::updateEventIn(quint32 spaceID, quint32 id, const QByteArray& event, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateEventIn();
    query->bindValue(QStringLiteral(":einID"), id);
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), status);
    query->bindValue(QStringLiteral(":einEvent"), event);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateEventIn", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBEventQueuesAPI::updateEventInState(quint32 spaceID, quint32 id, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateEventInStateQuery();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einID"), id);
    // Only a row in another state matches.
    query->bindValue(QStringLiteral(":einEventStatus"), status);
    query->bindValue(QStringLiteral(":einEventStatus_1"), status);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateEventInState", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBEventQueuesAPI::deleteEventIn(quint32 spaceID, quint32 id)
{
    QSqlQuery* query = getPreparedDeleteEventIn();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einID"), id);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An event whose row is gone already is finished all the same.
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow)) {
        KL_CRITICAL
            << QStringLiteral("[%1]\nQuery: %2").arg(m_Connection.getConnectionName(), m_Connection.getLastQuery());
    }
    return true;
}

// ---- event queues --------------------------------------------------------------------------------

bool CDBEventQueuesAPI::deleteEventOut(quint32 spaceID, quint32 eventID)
{
    QSqlQuery* query = getPreparedDeleteEventOut();
    query->bindValue(QStringLiteral(":eoutID"), eventID);
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::deleteEventsOut(const QList<QVariant>& eventIDs)
{
    // Nothing to delete is done without a statement.
    if (eventIDs.isEmpty())
        return true;
    CDBPreparedStatement* statement = getPreparedDeleteEventsOutQuery();
    if (!statement->bindValue(QStringLiteral(":eoutID"), QVariant(eventIDs)))
        return false;
    int deleted = -1;
    if (!executeListStatement(*statement, deleted))
        return false;
    return deleted == eventIDs.size();
}

bool CDBEventQueuesAPI::deleteEventsInByState(quint32 spaceID, quint32 eventStatus)
{
    QSqlQuery* query = getPreparedDeleteEventsInByStateQuery();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), eventStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::updateEventStatusIn(quint32 spaceID, quint32 eventStatus)
{
    QSqlQuery* query = getPreparedUpdateEventStatusIn();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), eventStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBEventQueuesAPI::getEventsInBySpaceAndStatus(quint32 spaceID, QList<CDBEventInEntry>& events)
{
    QSqlQuery* query = getPreparedGetEventsInBySpaceAndStatus();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}

bool CDBEventQueuesAPI::getAllEventsIn(QList<CDBEventInEntry>& events)
{
    QSqlQuery* query = getPreparedGetAllEventsIn();
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}
