#pragma once

#include <QList>
#include <QSqlQuery>
#include <QVariant>

// Appends the rows still ahead in a query over the event columns "ID,
// SpaceID, EventStatus, Event", in that order, as entries of an event queue.
template <class TEntry>
void appendEventRows(QSqlQuery& query, QList<TEntry>& events)
{
    while (query.next()) {
        TEntry entry;
        entry.m_ID = query.value(0);
        entry.m_SpaceID = query.value(1);
        entry.m_EventStatus = query.value(2);
        entry.m_Event = query.value(3);
        events.append(entry);
    }
}
