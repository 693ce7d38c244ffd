#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The file-system operations every subsystem performs on spaces and the
// archive, implemented once per platform.
//
// Two channels of failure: false (nothing done, an empty path, a step that
// failed without a system error) and Exceptions::FileSystemException or one of
// its subclasses (wrong kind of entry, missing source, existing target, system
// errors), thrown by pointer; the catcher owns and deletes it.
//
// The safe forms work through a safe path chosen by the caller on the item's
// file system: the item is moved there (or built there), the real step is done
// from there, and a failed step puts the item back. When putting it back
// fails, "ERROR at ROLLBACK: " + the item's path is thrown.
//
// Time stamps: a null QDateTime leaves that time as it is; the creation time
// is not applied on Linux. Attributes are read through the pointer: bit 2
// read-only, bit 8 owner may read and enter. Reserved flags are passed by the
// callers and have no effect on Linux.
class IFSOperations
{
public:
    virtual bool isValidFilePath(const QString& path) = 0;
    virtual bool isValidDirectoryPath(const QString& path) = 0;
    // An entry other than a folder is at the path (a symbolic link counts and
    // is not followed). Throws when a folder is there.
    virtual bool fileExists(const QString& path) = 0;
    // A folder, not a link to one, is at the path. Throws when something else
    // is there.
    virtual bool directoryExists(const QString& path) = 0;
    // Puts exchangeInFolder/exchangeSourceName in the place of
    // targetFolder/targetName, parking the old file in exchangeOutFolder.
    virtual bool safeExchangeFile(const QString& exchangeInFolder, const QString& exchangeOutFolder,
                                  const QString& targetFolder, const QString& exchangeSourceName,
                                  const QString& targetName, const QDateTime& created, const QDateTime& modified) = 0;
    // Content and permission bits of the source file (a link is followed).
    virtual bool copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                          bool overwrite) = 0;
    virtual bool safeCopyFile(const QString& source, const QString& target, const QString& safePath,
                              bool createParents, bool reserved, bool overwrite) = 0;
    // Creates the target folder and copies the tree into it.
    virtual bool copyDirectory(const QString& source, const QString& target) = 0;
    virtual bool createFile(const QString& path, const QDateTime& created, const QDateTime& modified,
                            const QDateTime& accessed, const quint32* attributes) = 0;
    virtual bool createDirectory(const QString& path, const QDateTime& created, const QDateTime& modified,
                                 const QDateTime& accessed, const quint32* attributes, bool force) = 0;
    virtual bool safeCreateDirectory(const QString& path, const QString& safePath, const QDateTime& created,
                                     const QDateTime& modified, const QDateTime& accessed, const quint32* attributes,
                                     bool force) = 0;
    // Renames within one folder; another folder is "Paths not equal".
    virtual bool renameFile(const QString& source, const QString& target, bool overwrite) = 0;
    virtual bool safeRenameFile(const QString& source, const QString& target, const QString& safePath,
                                bool overwrite) = 0;
    virtual bool renameDirectory(const QString& source, const QString& target) = 0;
    virtual bool safeRenameDirectory(const QString& source, const QString& target, const QString& safePath) = 0;
    // One rename; an existing target file is replaced only with overwrite.
    virtual bool moveFile(const QString& source, const QString& target, bool createParents, bool overwrite) = 0;
    virtual bool safeMoveFile(const QString& source, const QString& target, const QString& safePath,
                              bool createParents, bool overwrite) = 0;
    virtual bool moveDirectory(const QString& source, const QString& target, bool createParents) = 0;
    virtual bool safeMoveDirectory(const QString& source, const QString& target, const QString& safePath,
                                   bool createParents) = 0;
    // Throws for an empty path as well.
    virtual bool deleteFile(const QString& path, bool reserved) = 0;
    virtual bool safeDeleteFile(const QString& path, const QString& safePath, bool reserved) = 0;
    // False when the folder was not empty.
    virtual bool deleteDirectory(const QString& path, bool recursive) = 0;
    virtual bool safeDeleteDirectory(const QString& path, const QString& safePath, bool recursive) = 0;
    // Deletes the entries and keeps the folder; sub-folders only when recursive.
    virtual bool cleanDirectory(const QString& path, bool recursive) = 0;
    virtual bool safeCleanDirectory(const QString& path, const QString& safePath, bool recursive) = 0;
    // Modification and access time of what the path names (links followed).
    virtual bool setTimeStamps(const QString& path, const QDateTime& created, const QDateTime& modified,
                               const QDateTime& accessed, bool reserved) = 0;
    virtual bool safeSetTimeStamps(const QString& path, const QString& safePath, const QDateTime& created,
                                   const QDateTime& modified, const QDateTime& accessed, bool isDirectory) = 0;
    virtual bool setAttributes(const QString& path, const quint32* attributes) = 0;
    virtual bool removeAttributes(const QString& path, const quint32* attributes) = 0;
    // The identity of the entry itself (the inode number on Linux); id is left
    // unchanged on failure.
    virtual bool getFSID(const QString& path, quint64& id) = 0;
    // The entry itself as one read of the disk gives it: its identity, size,
    // modification time (UTC) and whether it is a folder; the outputs are
    // left unchanged on failure.
    virtual bool getEntryStatus(const QString& path, quint64& id, qint64& size, QDateTime& modified,
                                bool& isDirectory) = 0;
    virtual bool isSymbolicLink(const QString& path) = 0;
    // The folder can be opened and its entries read: refused permissions, a
    // mount that stopped answering or an I/O error make it false, with the
    // system's text in reason. A walk that listed nothing there would
    // otherwise look like an empty folder.
    virtual bool canListDirectory(const QString& path, QString& reason) = 0;

    virtual ~IFSOperations() = default;
};
