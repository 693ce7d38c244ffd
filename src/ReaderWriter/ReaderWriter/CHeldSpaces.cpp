#include "ReaderWriter/ReaderWriter/CHeldSpaces.h"

#include <QDeadlineTimer>

qint64 CHeldSpaces::now()
{
    return QDeadlineTimer::current().deadline();
}

void CHeldSpaces::hold(quint32 spaceID, qint64 untilMs)
{
    release(spaceID);
    m_Held.append(qMakePair(spaceID, untilMs));
}

void CHeldSpaces::release(quint32 spaceID)
{
    for (int i = 0; i < m_Held.size(); ++i) {
        if (m_Held.at(i).first == spaceID) {
            m_Held.removeAt(i);
            return;
        }
    }
}

bool CHeldSpaces::isHeld(quint32 spaceID, qint64 nowMs) const
{
    for (const auto& held : m_Held) {
        if (held.first == spaceID)
            return held.second > nowMs;
    }
    return false;
}

QList<quint32> CHeldSpaces::takeDue(qint64 nowMs)
{
    QList<quint32> due;
    for (int i = 0; i < m_Held.size();) {
        if (m_Held.at(i).second <= nowMs) {
            due.append(m_Held.takeAt(i).first);
        } else {
            ++i;
        }
    }
    return due;
}

qint64 CHeldSpaces::msToNextDue(qint64 nowMs) const
{
    qint64 next = -1;
    for (const auto& held : m_Held) {
        const qint64 remaining = qMax<qint64>(0, held.second - nowMs);
        if (next < 0 || remaining < next)
            next = remaining;
    }
    return next;
}
