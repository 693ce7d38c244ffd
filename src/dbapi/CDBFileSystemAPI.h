#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPI.h"
#include "dbapi/CDBFileSystemException.h"
#include "dbapi/CDBFileSystemFailures.h"
#include "dbapi/CDBFileSystemEventsFwd.h"
#include "dbapi/CKLFileInfo.h"
#include "threading/exceptions/exceptionFrame.h"

// The file tree of a space in the database: every change of it (a new file,
// directory or version, a move, rename, trash, recovery or final deletion) as
// one transaction over the file, version and parent-version rows, its own or
// the caller's (exceptionFrame.h).
//
// Most changes come twice. The archiver's overload records a change found on
// the local disk and builds the outgoing event; events of directories, moves,
// renames and trashing are stored in tbl_eventout in the same transaction,
// while the events of a new file or version are handed back unstored (event
// id 0) for the archiver to store once the content is in the pre-archive. The
// list given must be empty; after a failure it is empty again and every event
// built is released. The synchronizer's overload applies an incoming event: it
// finds every row by global id and takes places from the database, never from
// the event, and refuses a name that could leave its directory before it
// writes anything.
//
// Failures are exceptions: Exceptions::CDBFileSystemException (and
// Exceptions::CDBDirectoryExists) whose message ends with the connection name
// in brackets, Exceptions::CDBAPIException for wrong row counts and the
// concurrent duplicate insertion (30 / 301), and the connection's own.
class CDBFileSystemAPI : public CDBAPI, private CDBFileSystemFailures
{
public:
    explicit CDBFileSystemAPI(const QString& name);
    CDBFileSystemAPI(const QString& name, const QString& databaseName);
    // On a connection with the given settings (a test's server).
    CDBFileSystemAPI(const QString& name, const CDBConnectionSettings& settings);
    ~CDBFileSystemAPI() override;

    // ---- existence of live entries at a place --------------------------------------------------
    // True for exactly one live entry at path + name; trashed ones are never
    // found. The directory and file forms throw for an entry of the other
    // kind. The plain forms leave their outputs alone when nothing is found,
    // the extended ones reset them.
    bool pathExists(quint32 spaceID, const QString& path, const QString& name, quint32& id, bool& isDirectory,
                    bool locking);
    bool directoryExists(quint32 spaceID, const QString& path, const QString& name, quint32& id, bool locking);
    bool fileExists(quint32 spaceID, const QString& path, const QString& name, quint32& id, bool locking);
    bool pathExistsEx(quint32 spaceID, const QString& path, const QString& name, QString& storedName, quint64& fsID,
                      quint32& id, bool& isDirectory, quint32& currentVersionInFSID, bool locking);
    bool directoryExistsEx(quint32 spaceID, const QString& path, const QString& name, QString& storedName,
                           quint64& fsID, quint32& id, quint32& currentVersionInFSID, bool locking);
    bool fileExistsEx(quint32 spaceID, const QString& path, const QString& name, QString& storedName, quint64& fsID,
                      quint32& id, quint32& currentVersionInFSID, bool locking);
    using CDBFileRowsAPI::directoryExists;

    // ---- lists the scanner and the synchronizer compare with the disk ---------------------------
    // The live files whose version on disk is live, and the live directories
    // marked on disk (the root never), sorted by file-system id, name, path.
    // The list must be empty; false when nothing was found.
    bool getAllFilesForEqualize(quint32 spaceID, QList<CKLFileInfo>& files);
    bool getAllDirsForEqualize(quint32 spaceID, QList<CKLFileInfo>& dirs);
    // Everything below the directory (given with its trailing "/") whose
    // content is not on the disk; appended to the lists.
    bool getNonCurrentDirContentInFS(quint32 spaceID, const QString& directoryPath, QList<CKLFileInfo>& dirs,
                                     QList<CKLFileInfo>& files);
    // Marks the entries at the absolute paths as not on the disk.
    bool resetCurrentVersionInFSID(quint32 spaceID, const QString& spaceRootPath, const QStringList& paths);

    // ---- new directories and files -------------------------------------------------------------
    // With force the missing ancestors are created first, root first, each
    // with its stored event.
    bool createDirectory(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                         const QByteArray& creatorID, const QDateTime& created, QList<AEvent*>& events, bool force);
    // One directory below an existing parent, inside the caller's transaction.
    bool createDirectoryHelper(quint32 spaceID, const QString& path, const QString& name, const QByteArray& creatorID,
                               const QDateTime& created, QList<AEvent*>& events);
    bool createDirectory(const CEventFolderCreated* event, quint32& dirID);
    bool createFile(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                    const QByteArray& creatorID, const QDateTime& fileTimeStamp,
                    const QDateTime& modificationTimeStamp, qint64 size, QList<AEvent*>& events, bool force);
    bool createFile(const CEventFirstFileCreated* event, quint32& fileID);

    // ---- new versions --------------------------------------------------------------------------
    bool createFileVersion(quint32 spaceID, const QString& path, const QString& name, qint64 fsID,
                           const QByteArray& creatorID, const QDateTime& modificationTimeStamp, qint64 size,
                           QList<AEvent*>& events, bool& conflicted);
    // versionID: the new row, or the existing one when the version is known already.
    bool createFileVersion(const CEventVersionCreated* event, bool& conflicted, quint32& versionID);

    // ---- moves and renames of files ------------------------------------------------------------
    // Each stores its event; NameConfirmed + 1.
    bool moveFile(quint32 spaceID, const QString& sourcePath, const QString& targetPath, const QString& name,
                  const QByteArray& creatorID, QList<AEvent*>& events);
    bool renameFile(quint32 spaceID, const QString& path, const QString& sourceName, const QString& targetName,
                    const QByteArray& creatorID, QList<AEvent*>& events);
    bool moveAndRenameFile(quint32 spaceID, const QString& sourcePath, const QString& sourceName,
                           const QString& targetPath, const QString& targetName, const QByteArray& creatorID,
                           QList<AEvent*>& events);
    // The file follows the trash state of its target directory; trashChanged
    // is written only when it had to.
    bool moveFile(const CEventFileMoved* event, bool& trashChanged);
    bool renameFile(const CEventFileRenamed* event);
    bool moveAndRenameFile(const CEventFileMovedAndRenamed* event, bool& trashChanged);

    // ---- moves and renames of directories with their content ----------------------------------
    // One path update per distinct content path. The archiver's event names
    // the content by local row ids; an incoming change rewrites the trashed
    // rows its event lists by global id and, when the target parent is in the
    // trash, trashes the moved directory with its live content.
    bool moveDirectory(quint32 spaceID, const QString& sourcePath, const QString& targetPath, const QString& name,
                       const QByteArray& creatorID, QList<AEvent*>& events);
    bool renameDirectory(quint32 spaceID, const QString& path, const QString& sourceName, const QString& targetName,
                         const QByteArray& creatorID, QList<AEvent*>& events);
    bool moveAndRenameDirectory(quint32 spaceID, const QString& sourcePath, const QString& sourceName,
                                const QString& targetPath, const QString& targetName, const QByteArray& creatorID,
                                QList<AEvent*>& events);
    bool moveDirectory(const CEventFolderMoved* event);
    bool renameDirectory(const CEventFolderRenamed* event);
    bool moveAndRenameDirectory(const CEventFolderMovedAndRenamed* event);

    // ---- trash -----------------------------------------------------------------------------------
    // The rows stay; only their trash state changes. A directory goes with
    // its live content, all with one trash time.
    bool trashFile(quint32 spaceID, const QString& path, const QString& name, const QDateTime& trashTime,
                   const QByteArray& creatorID, QList<AEvent*>& events);
    bool trashDirectory(quint32 spaceID, const QString& path, const QString& name, const QDateTime& trashTime,
                        const QByteArray& creatorID, QList<AEvent*>& events);
    // False when the file was in the trash already.
    bool trashFile(const CEventFileDeleted* event);
    bool trashDirectory(const CEventFolderDeleted* event);
    // A trashed file comes back into the event's target directory under the
    // event's name, a recovered one into the first listed directory, whose
    // trashed ancestors come back with it. A live entry at that place makes
    // either fail as a move onto it would.
    bool untrashFile(const CEventFileUndeleted* event);
    bool recoverFile(const CEventFileRecoveredFromTrash* event);

    // ---- final deletion ---------------------------------------------------------------------------
    // The named versions go for good, the file row with them when nothing
    // but deleted versions is left. For a user's own action (creator type 6)
    // the server copies are queued for deletion; serverDeletes gets their ids.
    bool deleteFileFinally(const CEventFileDeletedFinally* event, QStringList& serverDeletes);
    // The version stays as a deleted version (Flags 2, trash time, deleter).
    bool deleteVersionFinally(const CEventVersionDeleted* event);

    // ---- name clashes: a local entry gives way to an incoming one -----------------------------
    // Only the name (and a directory's content paths); no event, no counter.
    bool renameFile(quint32 spaceID, const QString& path, const QString& sourceName, const QString& targetName);
    bool renameDirectory(quint32 spaceID, const QString& path, const QString& sourceName,
                         const QString& targetName);

    // ---- versions that resolve a conflict or bring an older content back -----------------------
    // A new version with the content of the cloned version; the local one is
    // current at once, an incoming one under the rule of incoming versions.
    bool createFileVersionResolvingConflict(quint32 spaceID, quint32 fileID, const QList<quint32>& parentVersionIDs,
                                            const QList<quint32>& conflictedVersionIDs, quint32 clonedVersionID,
                                            const QByteArray& creatorID, const QDateTime& modificationTimeStamp,
                                            qint64 size, bool compressed, const QDateTime& addedToSpace,
                                            QByteArray& fingerprint, quint32& versionID);
    bool createFileVersionResolvingConflict(const CEventVersionCreatedResolvingConflict* event, quint32& versionID);
    bool createFileVersionMakeCurrent(quint32 spaceID, quint32 fileID, quint32 clonedVersionID,
                                      const QByteArray& creatorID, const QDateTime& modificationTimeStamp,
                                      qint64 size, bool compressed, const QList<quint32>& versionIDs,
                                      const QDateTime& addedToSpace, QByteArray& fingerprint,
                                      quint32& lastVersionID, quint32& versionID);
    bool createFileVersionMakeCurrent(const CEventVersionMakeCurrent* event, quint32& versionID);

private:
    // The file of a local version made from another one: its row and the
    // directory that holds it must exist.
    void checkLocalVersionFile(const char* origin, quint32 spaceID, quint32 fileID, QString& path, QString& name);
    // Inserts a version row with its number and checks the number is used once.
    quint32 insertCheckedVersion(const char* origin, CDBVersionEntry& version, quint32 spaceID, quint32 fileID);
    // The conflict mark after new parent links; the conflict of the listed
    // versions (resolveIDs()) is then resolved.
    template <class TResolveIDs>
    void maintainAndResolveConflict(quint32 spaceID, quint32 fileID, const char* setWarning, const char* unsetWarning,
                                    TResolveIDs&& resolveIDs, bool& lastResult);
    // The version row ids of global ids; an unknown one is "Previous file version ... does not exists".
    QList<quint32> knownVersionIDs(const char* origin, quint32 spaceID, const QStringList& globalIDs,
                                   const QString& path, const QString& name);
    // The display parents a version made current takes over from the cloned version.
    QList<quint32> displayParents(const char* origin, quint32 spaceID, quint32 fileID, quint32 clonedID,
                                  qint32 clonedNo, const QString& path, const QString& name);

    // A row found by its global id.
    struct TGlobalRow;
    // False when the space has no row with that global id.
    bool findGlobalRow(quint32 spaceID, const QString& globalID, TGlobalRow& row);
    // The directory an incoming change names: "Error: Path %1 does not exists"
    // with missingPath when it is unknown, "is a file" when it is none.
    TGlobalRow incomingDirectory(const char* origin, quint32 spaceID, const QString& globalID,
                                 const QString& missingPath);
    // The row id of the directory whose full path is given, else "Error: Path %1 does not exists".
    quint32 localDirectoryID(const char* origin, quint32 spaceID, const QString& directoryPath);
    // The counter of local name changes after an incoming move or rename:
    // + 1 for a user action, - 1 for this device's own event. True when no step was due.
    bool followNameConfirmation(const AEvent* event, quint32 spaceID, quint32 fileID, bool& result);
    // Takes a trashed directory out of the trash with those listed rows that
    // went into the trash together with it.
    bool bringBackMovedDirectory(quint32 spaceID, const QString& directoryGlobalID, quint32 directoryID,
                                 const QStringList& listedGlobalIDs);
    bool moveIncomingFile(const char* origin, const CEventFileMoved* event, const QString* newName,
                          bool& trashChanged);
    // The locked live row at a local place, which must exist and be of that kind.
    quint32 existingFileID(const char* origin, quint32 spaceID, const QString& path, const QString& name);
    quint32 existingDirectoryID(const char* origin, quint32 spaceID, const QString& path, const QString& name);
    // The shared checks and row change of the local move and move-and-rename of a file.
    quint32 moveLocalFile(const char* origin, quint32 spaceID, const QString& sourcePath, const QString& sourceName,
                          const QString& targetPath, const QString& targetName, bool renaming, quint32& sourceDirID,
                          quint32& targetDirID);
    // The shared checks and row change of the local and the name-clash file rename.
    quint32 renameLocalFile(const char* origin, quint32 spaceID, const QString& path, const QString& sourceName,
                            const QString& targetName, quint32& directoryID, bool& renamed);

    // Which of a directory's places a change sets.
    enum TDirectoryChange : int;
    bool changeLocalDirectory(const char* origin, TDirectoryChange change, quint32 spaceID,
                              const QString& sourcePath, const QString& sourceName, const QString& targetPath,
                              const QString& targetName, const QByteArray& creatorID, QList<AEvent*>& events);
    bool changeIncomingDirectory(const char* origin, TDirectoryChange change, const CEventsFile* event,
                                 const QString& targetParentGlobalID, const QString& eventNewPath,
                                 const QString& newName, const QStringList& listedGlobalIDs);
    // The directory row's new place: Path, Name or both by the kind of change.
    bool placeDirectoryRow(TDirectoryChange change, quint32 spaceID, quint32 id, const QString& path,
                           const QString& name);
    // The rows an incoming event lists by global id, below the directory's old
    // full path: that beginning becomes the new one. Rows elsewhere stay.
    void rewriteListedRows(quint32 spaceID, const QStringList& globalIDs, bool trashedOnly,
                           const QString& oldDirectoryPath, const QString& newDirectoryPath, bool& result);

    // The trashed file row brought to its new place and out of the trash.
    // The live file an incoming version is for, which holds no version of the
    // version's global id yet.
    void findIncomingVersionFile(const char* origin, quint32 spaceID, const QByteArray& fileGlobalID,
                                 const QByteArray& versionGlobalID, const CEventFileInfo& info, TGlobalRow& file,
                                 quint32& versionID);
    bool bringBackFile(const char* origin, quint32 spaceID, const TGlobalRow& file, const QString& targetPath,
                       const QString& targetName, bool targetTrashed);

    // The rows of one version of a file: meta, parent links, the version row.
    bool deleteVersionRows(quint32 spaceID, quint32 fileID, quint32 versionID);

    // The frame of an archiver overload: the list must be empty; after any
    // exception every event in it is released and the list emptied
    // (CDBFileSystemAPIPrivate.h).
    template <class TBody>
    auto runArchiverChange(QList<AEvent*>& events, TBody&& body) -> decltype(body());
    static void releaseEvents(QList<AEvent*>& events);
    // A new outgoing event of an archiver overload with the fields every one
    // of them carries: who made it, which row in which space, below which
    // parent, made by the archiver (CDBFileSystemAPIPrivate.h).
    template <class TEvent>
    TEvent* newArchiverEvent(const QByteArray& creatorID, quint32 spaceID, quint32 localID, quint32 parentLocalID);
    void setArchiverFields(CEventsFile* event, const QByteArray& creatorID, quint32 spaceID, quint32 localID,
                           quint32 parentLocalID);
    // In the list before it is stored: a failure of the insert releases it with the others.
    bool queueOutgoingEvent(quint32 spaceID, AEvent* event, QList<AEvent*>& events);

    // "Concurrent duplicate insertion." (30 / 301).
    [[noreturn]] void raiseConcurrentDuplicate(const char* origin, int line, const CException* cause) const;

    // After an insert at path + name: a second live row there, inserted by
    // another transaction, is the concurrent duplicate insertion. Gives the
    // id of the row at the place.
    void checkSingleEntryAfterInsert(const char* origin, quint32 spaceID, const QString& path, const QString& name,
                                     bool directory, quint32& id);
    // After a version insert: a number used twice is the concurrent duplicate insertion.
    void checkSingleVersionNumber(const char* origin, quint32 spaceID, quint32 fileID);
    // Stores the event in tbl_eventout (status 1) and gives it the row id.
    bool storeOutgoingEvent(quint32 spaceID, AEvent* event);
    QString globalSpaceID(quint32 spaceID) const;
    // The local space id an incoming event means: the one its global space id names, else its own.
    quint32 incomingSpaceID(const AEvent* event) const;

    // The row and the stored event of a directory made here, below the parent row given.
    bool insertLocalDirectory(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                              const QByteArray& creatorID, const QDateTime& created, quint32 parentID,
                              QList<AEvent*>& events);
    // The parent of an incoming entry, by its global id: its row, trash state and full path.
    void findIncomingParent(const char* origin, quint32 spaceID, const QByteArray& parentGlobalID,
                            const QString& eventPath, const char* notDirectoryDetails, quint32& parentID,
                            bool& parentTrashed, QString& targetPath);
    // An incoming entry whose global id is known already, trashed or not, is refused.
    void refuseKnownGlobalID(const char* origin, quint32 spaceID, const QByteArray& globalID, const QString& path,
                             const QString& name);
    // No live entry may stand at the place an incoming entry takes.
    void refuseOccupiedPlace(const char* origin, quint32 spaceID, const QString& path, const QString& name);
    void logPlaceDifference(const char* what, const QByteArray& globalID, const QByteArray& parentGlobalID,
                            const QString& targetPath, const QString& eventPath) const;

    bool readPlace(const char* origin, quint32 spaceID, const QString& path, const QString& name, bool extended,
                   bool locking, quint32& id, quint32& flags, QString& storedName, quint64& fsID,
                   quint32& currentVersionInFSID);
    bool readPlaceKind(const char* origin, quint32 spaceID, const QString& path, const QString& name, bool locking,
                       quint32& id, quint32& flags);
    // A directory was asked for and a file stands there, or the other way round.
    void refuseOtherKind(const char* origin, const QString& path, const QString& name, quint32 flags,
                         bool directory);

    // The next version numbers and the conflict mark, shared by every operation that makes a version.
    qint32 nextLocalVersionNo(quint32 spaceID, quint32 fileID);
    qint32 nextSynchronizedVersionNo(quint32 spaceID, const QByteArray& fileGlobalID);
    // Sets or clears the file's conflicted mark as its parallel versions say;
    // lastResult becomes the result of the change when one was made.
    void updateConflictMark(quint32 spaceID, quint32 fileID, bool lockingList, bool& conflicted, bool& lastResult);
};
