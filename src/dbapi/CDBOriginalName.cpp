#include "dbapi/CDBOriginalName.h"

#include <QByteArray>

bool CDBOriginalName::toSegment(const QString& name, QString& segment)
{
    if (name.isNull()) {
        segment = name;
        return true;
    }
    // Decoded first, so that encoding an encoded name changes nothing.
    const QByteArray plain = QByteArray::fromPercentEncoding(name.toUtf8());
    const QString encoded = QString::fromLatin1(plain.toPercentEncoding());
    if (encoded == QLatin1String(".") || encoded == QLatin1String(".."))
        return false;
    segment = encoded;
    return true;
}

QString CDBOriginalName::fromSegment(const QString& segment)
{
    if (segment.isNull())
        return segment;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toLatin1()));
}
