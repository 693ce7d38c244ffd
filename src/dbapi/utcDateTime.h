#pragma once

#include <QDateTime>
#include <QVariant>

// ArchiveTime is written as a UTC date-time; the driver hands it back without
// a zone. A null value stays null.
inline QVariant utcDateTime(const QVariant& value)
{
    if (value.isNull())
        return value;
    QDateTime time = value.toDateTime();
    time.setTimeSpec(Qt::UTC);
    return QVariant(time);
}
