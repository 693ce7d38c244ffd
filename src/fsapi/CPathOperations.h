#pragma once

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
    // Strips every leading and trailing separator in place.
    static void removeSeparators(QString& path, bool native);
    // The folder and the sub path joined into one folder path that starts and
    // ends with a separator.
    static QString combineDirPath(const QString& folder, const QString& subPath, bool native);
};
