#pragma once

#include "fsapi/IFSOperations.h"

// The portable front end: converts every path to native separators and
// forwards to the platform's implementation, which it owns. Without one every
// operation answers false. The exchange of a file it performs itself.
class CFSOperations : public IFSOperations
{
public:
    CFSOperations();
    // For tests: the given implementation is taken over (nullptr: none).
    explicit CFSOperations(IFSOperations* implementation);
    ~CFSOperations() override;
    CFSOperations(const CFSOperations&) = delete;
    CFSOperations& operator=(const CFSOperations&) = delete;

    // True when the platform implementation could not be created.
    bool isInvalid() const { return m_Implementation == nullptr; }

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

private:
    // Parks the target in the exchange-out folder, moves the prepared file
    // from the exchange-in folder into its place and deletes the parked one;
    // every step is a rename inside the space. The times are not applied: the
    // prepared file already carries them.
    bool internalSafeExchangeFile(const QString& exchangeInFolder, const QString& exchangeOutFolder,
                                  const QString& targetFolder, const QString& exchangeSourceName,
                                  const QString& targetName, const QDateTime& created, const QDateTime& modified);

    IFSOperations* m_Implementation;
};
