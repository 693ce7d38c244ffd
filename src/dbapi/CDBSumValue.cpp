#include "dbapi/CDBSumValue.h"

#include <QString>

namespace
{
// The whole part of the decimal text.
QString wholePart(const QVariant& value)
{
    QString text = value.toString().trimmed();
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.truncate(point);
    return text;
}
} // namespace

qint64 CDBSumValue::toInt64(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 sum = wholePart(value).toLongLong(&ok);
    return ok ? sum : qint64(value.toDouble());
}

quint64 CDBSumValue::toUInt64(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const quint64 sum = wholePart(value).toULongLong(&ok);
    return ok ? sum : quint64(value.toDouble());
}
