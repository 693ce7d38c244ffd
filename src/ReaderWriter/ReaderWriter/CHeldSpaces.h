#pragma once

#include <QList>
#include <QPair>
#include <QtGlobal>

// Spaces kept out of the log cycles for a pause after a read whose results
// could not be stored. The position stays where it was, so the same messages
// come again; without the pause a fault that lasts would have the poller read
// that space again at once and for ever, and no other space would be read.
// Times are milliseconds of a monotonic clock, handed in by the caller.
class CHeldSpaces
{
public:
    static qint64 now();

    // Holds the space until `untilMs`; a space held already gets the new end.
    void hold(quint32 spaceID, qint64 untilMs);
    void release(quint32 spaceID);
    void clear() { m_Held.clear(); }
    bool isEmpty() const { return m_Held.isEmpty(); }
    bool isHeld(quint32 spaceID, qint64 nowMs) const;
    // The spaces whose pause has ended, in the order they were held; they are
    // held no longer.
    QList<quint32> takeDue(qint64 nowMs);
    // Milliseconds until the first pause ends (0 when one has ended); -1 when
    // no space is held.
    qint64 msToNextDue(qint64 nowMs) const;

private:
    QList<QPair<quint32, qint64>> m_Held;
};
