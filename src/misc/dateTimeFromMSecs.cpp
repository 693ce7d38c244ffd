#include "misc/dateTimeFromMSecs.h"

#include <cmath>

QDateTime dateTimeFromMSecs(double milliseconds)
{
    const double seconds = std::trunc(milliseconds / 1000.0);
    const double rest = std::trunc(milliseconds - seconds * 1000.0);
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC).addMSecs(static_cast<qint64>(rest));
}
