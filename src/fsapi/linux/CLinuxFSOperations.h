#pragma once

#include <QByteArray>

#include "fsapi/IFSOperations.h"

// The file-system operations on Linux, straight on the C library. Paths go to
// the system as local 8-bit bytes and names read from it are decoded from
// them. The operations call each other through the virtual slots, and keep no
// state between calls, so any thread may use an object.
class CLinuxFSOperations : public IFSOperations
{
public:
    // Grows a buffer until allocation succeeds or the attempts are used up.
    using TAllocator = void* (*)(size_t);

    CLinuxFSOperations() = default;
    ~CLinuxFSOperations() override = default;

    bool isValidFilePath(const QString& path) override;
    bool isValidDirectoryPath(const QString& path) override;
    bool fileExists(const QString& path) override;
    bool directoryExists(const QString& path) override;
    bool safeExchangeFile(const QString& exchangeInFolder, const QString& exchangeOutFolder,
                          const QString& targetFolder, const QString& exchangeSourceName, const QString& targetName,
                          const QDateTime& created, const QDateTime& modified) override;
    bool copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                  bool overwrite) override;
    bool safeCopyFile(const QString& source, const QString& target, const QString& safePath, bool createParents,
                      bool reserved, bool overwrite) override;
    bool copyDirectory(const QString& source, const QString& target) override;
    bool createFile(const QString& path, const QDateTime& created, const QDateTime& modified,
                    const QDateTime& accessed, const quint32* attributes) override;
    bool createDirectory(const QString& path, const QDateTime& created, const QDateTime& modified,
                         const QDateTime& accessed, const quint32* attributes, bool force) override;
    bool safeCreateDirectory(const QString& path, const QString& safePath, const QDateTime& created,
                             const QDateTime& modified, const QDateTime& accessed, const quint32* attributes,
                             bool force) override;
    bool renameFile(const QString& source, const QString& target, bool overwrite) override;
    bool safeRenameFile(const QString& source, const QString& target, const QString& safePath,
                        bool overwrite) override;
    bool renameDirectory(const QString& source, const QString& target) override;
    bool safeRenameDirectory(const QString& source, const QString& target, const QString& safePath) override;
    bool moveFile(const QString& source, const QString& target, bool createParents, bool overwrite) override;
    bool safeMoveFile(const QString& source, const QString& target, const QString& safePath, bool createParents,
                      bool overwrite) override;
    bool moveDirectory(const QString& source, const QString& target, bool createParents) override;
    bool safeMoveDirectory(const QString& source, const QString& target, const QString& safePath,
                           bool createParents) override;
    bool deleteFile(const QString& path, bool reserved) override;
    bool safeDeleteFile(const QString& path, const QString& safePath, bool reserved) override;
    bool deleteDirectory(const QString& path, bool recursive) override;
    bool safeDeleteDirectory(const QString& path, const QString& safePath, bool recursive) override;
    bool cleanDirectory(const QString& path, bool recursive) override;
    bool safeCleanDirectory(const QString& path, const QString& safePath, bool recursive) override;
    bool setTimeStamps(const QString& path, const QDateTime& created, const QDateTime& modified,
                       const QDateTime& accessed, bool reserved) override;
    bool safeSetTimeStamps(const QString& path, const QString& safePath, const QDateTime& created,
                           const QDateTime& modified, const QDateTime& accessed, bool isDirectory) override;
    bool setAttributes(const QString& path, const quint32* attributes) override;
    bool removeAttributes(const QString& path, const quint32* attributes) override;
    bool getFSID(const QString& path, quint64& id) override;
    bool getEntryStatus(const QString& path, quint64& id, qint64& size, QDateTime& modified,
                        bool& isDirectory) override;
    bool isSymbolicLink(const QString& path) override;
    bool canListDirectory(const QString& path, QString& reason) override;

    // Copies one regular file (a link is followed) and gives the copy the
    // source's permission bits: 0, or -1 with errno telling the failing call.
    int file_copy(const QString& source, const QString& target);
    // Moves the stream between two descriptors with one buffer of 16384 bytes,
    // halved while it cannot be allocated (8 attempts): 0, or -1.
    static int fdcopy(int source, int target, TAllocator allocate = nullptr);
    // Creates target and copies the tree below source into it.
    bool copyDirContents(const QString& source, const QString& target);

    // Whether a directory entry is a folder: the entry's own type, or, where
    // the file system reports none, the entry examined itself (not followed).
    static bool isDirectoryEntry(unsigned char entryType, const QByteArray& localPath);

private:
    // Whether moving source onto target may go ahead without overwrite: the
    // target is missing, or it is the source itself under a name that differs
    // only in letter case (on a file system that ignores case).
    bool isFreeTarget(const QString& source, const QString& target);
    // Walks the directory for cleanDirectory and safeCleanDirectory.
    bool cleanEntries(const char* origin, const QString& path, const QString& safePath, bool recursive, bool safe);
};
