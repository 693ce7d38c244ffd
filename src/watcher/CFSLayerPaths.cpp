#include "watcher/CFSLayerPaths.h"

#include <QDir>
#include <QStringList>

#include "threading/logging/createLogStream.h"

namespace
{
QChar separator(bool native)
{
    return native ? QDir::separator() : QLatin1Char('/');
}
} // namespace

bool CFSLayerPaths::splitPath(const QString& path, QString& parent, QString& name, bool native, bool separators)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "path is empty !!!";
        return false;
    }
    const QStringList components = splitPathComponents(path, native);
    if (components.isEmpty()) {
        KL_CRITICAL << "error generating scattered path hierarchy ...";
        return false;
    }
    const QChar sep = separator(native);
    QString folder = components.mid(0, components.size() - 1).join(sep);
    if (separators)
        addSeparators(folder, native);
    parent = folder;
    name = components.last();
    return true;
}

bool CFSLayerPaths::splitPath(const QString& path, QString& parent, QString& baseName, QString& suffix, bool native,
                              bool separators)
{
    QString folder;
    QString name;
    if (!splitPath(path, folder, name, native, separators))
        return false;
    parent = folder;
    const int dot = name.indexOf(QLatin1Char('.'), 1);
    if (dot >= 2) {
        baseName = name.left(dot);
        suffix = name.mid(dot);
    } else {
        baseName = name;
        suffix.clear();
    }
    return true;
}

void CFSLayerPaths::addSeparators(QString& path, bool native)
{
    const QChar sep = separator(native);
    if (!path.startsWith(sep))
        path.prepend(sep);
    if (path.size() > 1 && !path.endsWith(sep))
        path.append(sep);
}

QString CFSLayerPaths::makeSpaceRelativePath(const QString& spaceRootPath, const QString& path, bool native,
                                             bool separators)
{
    // One rule for every caller: the root is cut only at a component boundary.
    return CPathOperations::makeSpaceRelativePath(spaceRootPath, path, native, separators);
}
