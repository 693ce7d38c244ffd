#include "fsapi/CPathOperations.h"

#include <QDir>

#include "threading/logging/createLogStream.h"

namespace
{
QChar separator(bool native)
{
    return native ? QDir::separator() : QLatin1Char('/');
}

QString withSeparators(QString path, QChar separator)
{
    if (!path.startsWith(separator))
        path.prepend(separator);
    if (!path.endsWith(separator))
        path.append(separator);
    return path;
}
} // namespace

QStringList CPathOperations::splitPathComponents(const QString& path, bool native)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "path is empty !!!";
        return QStringList();
    }
    const QString text = native ? path : QDir::fromNativeSeparators(path);
    return text.split(separator(native), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

QString CPathOperations::toSlashSeparators(const QString& path, bool addSeparators)
{
    const QString result = QDir::fromNativeSeparators(path);
    return addSeparators ? withSeparators(result, QLatin1Char('/')) : result;
}

QString CPathOperations::toNativeSeparators(const QString& path, bool addSeparators)
{
    const QString result = QDir::toNativeSeparators(path);
    return addSeparators ? withSeparators(result, QDir::separator()) : result;
}

void CPathOperations::removeSeparators(QString& path, bool native)
{
    const QChar sep = separator(native);
    int begin = 0;
    int end = path.size();
    while (begin < end && path.at(begin) == sep)
        ++begin;
    while (end > begin && path.at(end - 1) == sep)
        --end;
    path = path.mid(begin, end - begin);
}

QString CPathOperations::combineDirPath(const QString& folder, const QString& subPath, bool native)
{
    const QChar sep = separator(native);
    const QString folderText = native ? folder : QDir::fromNativeSeparators(folder);
    const QString subText = native ? subPath : QDir::fromNativeSeparators(subPath);
    const QStringList parts = folderText.split(sep, Qt::SkipEmptyParts) + subText.split(sep, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString(sep);
    return sep + parts.join(sep) + sep;
}
