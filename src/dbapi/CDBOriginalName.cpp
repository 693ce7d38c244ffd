#include "dbapi/CDBOriginalName.h"

#include <QByteArray>

bool CDBOriginalName::toSegment(const QString& name, QString& segment)
{
    if (name.isNull()) {
        segment = name;
        return true;
    }
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString encoded = QString::fromLatin1(name.toUtf8().toPercentEncoding());
    segment = encoded;
    return true;
}

QString CDBOriginalName::fromSegment(const QString& segment)
{
    if (segment.isNull())
        return segment;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toLatin1()));
}
