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

void CPathOperations::addSeparators(QString& path, bool native)
{
    const QChar sep = separator(native);
    if (path.isEmpty()) {
        path = QString(sep);
        return;
    }
    path = withSeparators(path, sep);
}

QString CPathOperations::buildPath(const QString& directory, const QString& name, const QString& extension,
                                   bool native, bool trailingSeparator)
{
    if (directory.isEmpty() && name == QLatin1String("/"))
        return QStringLiteral("/");
    QString result = directory;
    if (!name.isEmpty()) {
        QString bare = name;
        removeSeparators(bare, native);
        if (result.endsWith(QLatin1Char('/')))
            result.chop(1);
        result += separator(native) + bare;
    }
    if (!extension.isEmpty()) {
        QString bare = extension;
        removeSeparators(bare, native);
        result += QLatin1Char('.') + bare;
    }
    if (trailingSeparator)
        addSeparators(result, native);
    return result;
}

bool CPathOperations::splitPath(const QString& path, QString& parent, QString& name, bool native, bool withSeparators)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "path is empty !!!";
        return false;
    }
    const QChar sep = separator(native);
    const QStringList components = splitPathComponents(path, native);
    if (components.isEmpty()) {
        parent.clear();
        name = QString(sep);
        return true;
    }
    const QStringList parents = components.mid(0, components.size() - 1);
    if (withSeparators)
        parent = parents.isEmpty() ? QString(sep) : sep + parents.join(sep) + sep;
    else
        parent = parents.join(sep);
    name = components.last();
    return true;
}

bool CPathOperations::splitPath(const QString& path, QString& parent, QString& baseName, QString& extension,
                                bool native, bool withSeparators)
{
    QString name;
    if (!splitPath(path, parent, name, native, withSeparators))
        return false;
    const int dot = name.indexOf(QLatin1Char('.'), 1);
    if (dot >= 2) {
        baseName = name.left(dot);
        extension = name.mid(dot);
    } else {
        baseName = name;
        extension.clear();
    }
    return true;
}

QString CPathOperations::makeSpaceRelativePath(const QString& spaceRootPath, const QString& path, bool native,
                                               bool withSeparators)
{
    if (spaceRootPath.isEmpty()) {
        KL_CRITICAL << "spacePath is empty !!!";
        return native ? QDir::toNativeSeparators(path) : path;
    }
    if (path.isEmpty())
        return QString(separator(native));
    const QString root = QDir::fromNativeSeparators(spaceRootPath);
    QString relative = QDir::fromNativeSeparators(path);
    if (!relative.endsWith(QLatin1Char('/')))
        relative += QLatin1Char('/');
    if (relative.startsWith(root)
        && (root.endsWith(QLatin1Char('/')) || relative.size() == root.size() || relative.at(root.size()) == '/'))
        relative = relative.mid(root.size());
    if (relative.isEmpty())
        relative = QStringLiteral("/");
    else if (withSeparators)
        addSeparators(relative, false);
    else
        removeSeparators(relative, false);
    return native ? QDir::toNativeSeparators(relative) : relative;
}
