#include "dbapi/CDBLikePattern.h"

QString CDBLikePattern::escaped(const QString& text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

QString CDBLikePattern::prefix(const QString& text)
{
    return escaped(text) + QLatin1Char('%');
}

QString CDBLikePattern::directoryPath(const QString& path, const QString& name)
{
    return path + name + QLatin1Char('/');
}
