#include "fsapi/CPathOperations.h"

#include <QDir>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QChar separator(bool native)
{
    return native ? QDir::separator() : QLatin1Char('/');
}

// The extension rule: the first '.' from the second character on starts the
// extension when it stands at index 2 or later (ab.txt, not a.txt or .profile).
void cutExtension(const QString& name, QString& baseName, QString& extension)
{
    const int dot = name.indexOf(QLatin1Char('.'), 1);
    if (dot >= 2) {
        baseName = name.left(dot);
        extension = name.mid(dot);
    } else {
        baseName = name;
        extension.clear();
    }
}

QString utcTimeText(const QDateTime& time)
{
    return time.toTimeSpec(Qt::UTC).toString(QStringLiteral("yyMMddhhmmss"));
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
    const QString text = native ? QDir::toNativeSeparators(path) : QDir::fromNativeSeparators(path);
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
    if (path.isEmpty()) {
        path = QString(sep);
        return;
    }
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

bool CPathOperations::generateScatteredPathHierarchy(const QString& path, QStringList& parentPaths,
                                                     QStringList& names, bool native, bool withSeparators)
{
    if (path.isEmpty())
        return false;
    const QString sep(separator(native));
    names = splitPathComponents(path, native);
    if (names.isEmpty()) {
        parentPaths.append(QString());
        names.append(sep);
        return true;
    }
    QString accumulator = withSeparators ? sep : QString();
    parentPaths.append(accumulator);
    for (int i = 0; i + 1 < names.size(); ++i) {
        accumulator += names.at(i);
        if (withSeparators) {
            accumulator += sep;
            parentPaths.append(accumulator);
        } else {
            parentPaths.append(accumulator);
            accumulator += sep;
        }
    }
    parentPaths.prepend(QString());
    names.prepend(sep);
    return parentPaths.size() == names.size();
}

namespace
{
// The last entry of the hierarchy: the holding directory and the name.
bool lastOfHierarchy(const QString& path, QString& parent, QString& name, bool native, bool withSeparators)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "path is empty !!!";
        return false;
    }
    QStringList parents;
    QStringList names;
    if (!CPathOperations::generateScatteredPathHierarchy(path, parents, names, native, withSeparators)
        || parents.isEmpty() || names.isEmpty()) {
        KL_CRITICAL << "error generating scattered path hierarchy ...";
        return false;
    }
    parent = parents.last();
    name = names.last();
    return true;
}
} // namespace

QString CPathOperations::parentPath(const QString& path, bool native, bool withSeparators)
{
    QString parent;
    QString name;
    if (!lastOfHierarchy(path, parent, name, native, withSeparators))
        return QString();
    return parent;
}

bool CPathOperations::splitPath(const QString& path, QString& parent, QString& name, bool native, bool withSeparators)
{
    return lastOfHierarchy(path, parent, name, native, withSeparators);
}

bool CPathOperations::splitPath(const QString& path, QString& parent, QString& baseName, QString& extension,
                                bool native, bool withSeparators)
{
    QString name;
    if (!lastOfHierarchy(path, parent, name, native, withSeparators))
        return false;
    cutExtension(name, baseName, extension);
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
    // A folder walk asks for the same folder once per entry: the last answer
    // of the thread is kept (a pure function of the four arguments).
    struct TLastAnswer
    {
        QString m_Root, m_Path, m_Relative;
        bool m_Native = false, m_WithSeparators = false, m_Valid = false;
    };
    thread_local TLastAnswer last;
    if (last.m_Valid && last.m_Native == native && last.m_WithSeparators == withSeparators && last.m_Path == path
        && last.m_Root == spaceRootPath)
        return last.m_Relative;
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
    last.m_Root = spaceRootPath;
    last.m_Path = path;
    last.m_Native = native;
    last.m_WithSeparators = withSeparators;
    last.m_Relative = native ? QDir::toNativeSeparators(relative) : relative;
    last.m_Valid = true;
    return last.m_Relative;
}

bool CPathOperations::isPathTooLong(const QString& spaceRootPath, const QString& parentPath, const QString& name,
                                    bool allowFullLength)
{
    const uint nameLimit = allowFullLength ? 255u : 254u;
    bool broken = uint(name.toLocal8Bit().size()) > nameLimit;
    if (!broken && !parentPath.isEmpty()) {
        QStringList parents;
        QStringList names;
        if (generateScatteredPathHierarchy(parentPath, parents, names, false, false)) {
            for (const QString& component : qAsConst(names)) {
                if (uint(component.toLocal8Bit().size()) > 255u) {
                    broken = true;
                    break;
                }
            }
        }
    }
    if (!broken)
        return false;
    const auto length = [](const QString& text) {
        return QByteArray("(") + QByteArray::number(text.toLocal8Bit().size()) + ")";
    };
    KL_CRITICAL << "path too long" << quoted(spaceRootPath) << length(spaceRootPath).constData()
                << quoted(parentPath) << length(parentPath).constData() << quoted(name) << length(name).constData();
    return true;
}

int CPathOperations::compareLocal8BitLength(const QString& a, const QString& b)
{
    const uint lengthA = uint(a.toLocal8Bit().size());
    const uint lengthB = uint(b.toLocal8Bit().size());
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

QString CPathOperations::createConflictName(const QString& fileName, const QDateTime& time, const QString& userName)
{
    QString baseName;
    QString extension;
    cutExtension(fileName, baseName, extension);
    // One pass of arg: a '%' in a name is never read as a marker.
    return QStringLiteral("%1(%2-%3)%4").arg(baseName, utcTimeText(time), userName, extension);
}

QString CPathOperations::createNameCollisionName(const QString& fileName, const QDateTime& time,
                                                 const QString& userName)
{
    QString baseName;
    QString extension;
    cutExtension(fileName, baseName, extension);
    return QStringLiteral("%1(%2-%3)%4").arg(baseName, userName, utcTimeText(time), extension);
}
