#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// The one check for names that come from outside (another member, a server's
// log listing) and become part of a local path: a name is used only as one
// plain path component, and the path built from it must stay inside its root.
class CSafePathComponent
{
public:
    static constexpr int kMaxLength = 255;

    // Non-empty, at most kMaxLength characters, not "." or "..", and only
    // letters, digits, "_", "-" and "." (the ids and file names the system makes).
    static bool isSafe(const QString& name)
    {
        if (name.isEmpty() || name.size() > kMaxLength || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
        for (const QChar c : name) {
            const ushort u = c.unicode();
            const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                                 || u == '-' || u == '.';
            if (!allowed)
                return false;
        }
        return true;
    }

    // A name the user or another member chose (a space name), made into one
    // path component: "/" and NUL become "_", so that ordinary names keep
    // their file names. "." and ".." name no component and give empty text.
    static QString toPathComponent(const QString& name)
    {
        QString component = name;
        component.replace(QLatin1Char('/'), QLatin1Char('_'));
        component.replace(QChar(0), QLatin1Char('_'));
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return QString();
        return component;
    }

    // A file or directory name of a member's own choosing, as another member
    // sends it: any text that stays one entry of its directory: non-empty, not
    // "." or "..", without "/" and without NUL. The length is the path-length
    // rule's (CPathOperations::isPathTooLong).
    static bool isPlainName(const QString& name)
    {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
               && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
    }

    // Whether `path` lies below `root` once both are made absolute and clean;
    // existing parts are resolved through their links.
    static bool isInside(const QString& root, const QString& path)
    {
        const QString cleanRoot = canonicalOrClean(root);
        const QString cleanPath = canonicalOrClean(path);
        return !cleanRoot.isEmpty() && cleanPath.startsWith(cleanRoot + QLatin1Char('/'));
    }

private:
    // The canonical path of the longest existing ancestor, followed by the rest.
    static QString canonicalOrClean(const QString& path)
    {
        QString clean = QDir::cleanPath(QDir(path).absolutePath());
        QString rest;
        QString existing = clean;
        while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
            const int slash = existing.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0)
                return clean;
            rest = existing.mid(slash) + rest;
            existing = existing.left(slash);
        }
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        return canonical.isEmpty() ? clean : canonical + rest;
    }
};
