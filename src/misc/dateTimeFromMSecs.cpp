#include "misc/dateTimeFromMSecs.h"

#include <cmath>

QDateTime dateTimeFromMSecs(double milliseconds)
{
    const double seconds = std::trunc(milliseconds / 1000.0);
    const double rest = std::trunc(milliseconds - seconds * 1000.0);
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC).addMSecs(static_cast<qint64>(rest));
}

QDateTime dateTimeFromMSecs(quint64 milliseconds)
{
    const quint64 seconds = milliseconds / 1000u;
    const quint64 rest = milliseconds - seconds * 1000u;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC).addMSecs(static_cast<qint64>(rest));
}
