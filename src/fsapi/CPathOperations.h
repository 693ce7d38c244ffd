#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Static helpers for paths in '/' form and in the platform's form.
class CPathOperations
{
public:
    CPathOperations() = delete;

    // The components of a path, empty parts dropped; with native false the
    // platform separators count as '/'.
    static QStringList splitPathComponents(const QString& path, bool native);
    // With addSeparators the result also starts and ends with a separator.
    static QString toSlashSeparators(const QString& path, bool addSeparators);
    static QString toNativeSeparators(const QString& path, bool addSeparators);
    // Strips every leading and trailing separator in place; an empty path
    // becomes the separator alone (the root's relative path is "/").
    static void removeSeparators(QString& path, bool native);
    // The folder and the sub path joined into one folder path that starts and
    // ends with a separator.
    static QString combineDirPath(const QString& folder, const QString& subPath, bool native);

    // Puts a separator at the start and at the end where either is missing; an
    // empty path becomes the separator alone.
    static void addSeparators(QString& path, bool native);
    // The directory (one trailing '/' dropped) and the name joined with the
    // call's separator, then "." and the extension when there is one; with
    // trailingSeparator the result starts and ends with a separator. An empty
    // directory with the name "/" gives "/".
    static QString buildPath(const QString& directory, const QString& name, const QString& extension, bool native,
                             bool trailingSeparator);
    // The parent path and the last component: /a/b/c gives /a/b/ and c with
    // withSeparators, a/b and c without; / gives the empty parent and the name
    // /. False for an empty path, the outputs then unchanged.
    static bool splitPath(const QString& path, QString& parent, QString& name, bool native, bool withSeparators);
    // As above, the name cut into base name and extension (with its dot) at
    // the first '.' searched from the second character on, when that '.'
    // stands at index 2 or later; otherwise the extension is empty.
    static bool splitPath(const QString& path, QString& parent, QString& baseName, QString& extension, bool native,
                          bool withSeparators);
    // Root first: the names (/, a, b, c for /a/b/c) and the paths of the
    // directories holding them ((empty), /, /a/, /a/b/ with separators;
    // (empty), (empty), a, a/b without). The names replace the list's content,
    // the parent paths are appended. False for an empty path, lists untouched.
    static bool generateScatteredPathHierarchy(const QString& path, QStringList& parentPaths, QStringList& names,
                                               bool native, bool withSeparators);
    // The path of the directory holding the last component; empty on failure and for "/".
    static QString parentPath(const QString& path, bool native, bool withSeparators);
    // The path relative to the space root. The root is cut off only where it
    // ends at a component boundary, so a neighbour folder whose name merely
    // begins like the root keeps its full text. An empty remainder is the
    // separator alone; an empty root logs and gives the path unchanged.
    static QString makeSpaceRelativePath(const QString& spaceRootPath, const QString& path, bool native,
                                         bool withSeparators);

    // The path-length rule, in bytes of the local 8-bit encoding: a name of
    // at most 254 bytes (255 with allowFullLength), each parent component at
    // most 255. True, with a critical log line, when it is broken; the root
    // path only appears in that line.
    static bool isPathTooLong(const QString& spaceRootPath, const QString& parentPath, const QString& name,
                              bool allowFullLength);
    // -1, 0 or 1 as a has fewer, as many or more local 8-bit bytes than b.
    static int compareLocal8BitLength(const QString& a, const QString& b);

    // Names for a file that collides with another: base(time-user)extension for
    // the archiver, base(user-time)extension for the synchronizer; the time in
    // UTC as yyMMddhhmmss, the extension as splitPath's extension form cuts it.
    static QString createConflictName(const QString& fileName, const QDateTime& time, const QString& userName);
    static QString createNameCollisionName(const QString& fileName, const QDateTime& time, const QString& userName);
};
