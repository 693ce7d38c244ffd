#include "dbapi/CDBLikePattern.h"

#include "misc/CNameEquality.h"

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

int CDBLikePattern::matchedLength(const QString& path, const QString& prefix)
{
    // The separator composes with nothing: the components before the
    // prefix's last one match whole, and only its last, maybe partial, one
    // needs a search along the same component of path.
    const QChar separator(QLatin1Char('/'));
    const int lastSeparator = prefix.lastIndexOf(separator);
    int start = 0;
    for (int index = 0; index <= lastSeparator; ++index) {
        if (prefix.at(index) != separator)
            continue;
        const int found = path.indexOf(separator, start);
        if (found < 0)
            return -1;
        start = found + 1;
    }
    if (!CNameEquality::same(path.left(start), prefix.left(lastSeparator + 1)))
        return -1;
    const QString tail = prefix.mid(lastSeparator + 1);
    if (tail.isEmpty())
        return start;
    const QString tailKey = CNameEquality::key(tail);
    int end = path.indexOf(separator, start);
    if (end < 0)
        end = path.size();
    for (int length = start + 1; length <= end; ++length) {
        if (CNameEquality::key(path.mid(start, length - start)) == tailKey)
            return length;
    }
    return -1;
}
