#pragma once

#include <QString>

// The failures of the file-tree operations: their texts, which end with the
// owner's name in brackets, the exceptions that carry them
// (Exceptions::CDBFileSystemException, Exceptions::CDBDirectoryExists), and
// the checks of a path or name that either pass or end in such a failure.
// It needs no connection, so the public object holds it as a private base.
class CDBFileSystemFailures
{
protected:
    explicit CDBFileSystemFailures(const QString& ownerName);

    // "pattern" with %1, %2 (and the owner's name as the last marker) in
    // one pass, so that a '%' in a name is never read as a marker.
    QString failureText(const char* pattern, const QString& first, const QString& second = QString()) const;
    [[noreturn]] void raiseFileSystemFailure(const char* origin, int line, const QString& message,
                                             const char* details) const;
    [[noreturn]] void raiseDirectoryExists(const char* origin, int line, const QString& path,
                                           const QString& name) const;
    // An incoming version whose global id is known already: nothing is written, always throws.
    [[noreturn]] void raiseExistingVersion(const char* origin, quint32 versionID, quint32 currentVersionID,
                                           quint32 currentVersionInFSID, const QString& path,
                                           const QString& name) const;

    // The directory path and name of a full path, or "Error splitting path".
    void splitDirectoryPath(const char* origin, const QString& path, QString& parentPath, QString& parentName) const;
    // A name from an incoming event, before anything is written: one plain
    // entry within the path-length rule, else "Error creating path".
    void checkIncomingName(const char* origin, quint32 spaceID, const QString& path, const QString& name) const;

private:
    // The owner's name as given ("%1_%2" of thread name and id): the text in
    // brackets of every failure message. The connection makes its own name
    // unique for the driver, which no reader of a log needs.
    const QString m_OwnerName;
};
