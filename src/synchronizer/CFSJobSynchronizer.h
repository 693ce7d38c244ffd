#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QString>

#include "IniFile/CBlobConverter.h"
#include "KL2Interfaces/IDelayedFileEventInfoProducer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IGuiNotificationProducer.h"
#include "KL2Interfaces/IHistoryEventProducer.h"
#include "KL2Interfaces/IScanJobProducer.h"
#include "synchronizer/CSyncEventEntryCheck.h"
#include "synchronizer/CSyncLocalWork.h"
#include "synchronizer/CSyncMoveOptions.h"

class AEvent;
class CDBFileEntryInfo;
class CDBFileSystemAPI;
class CDBVersionEntry;
class CEventDownloadFinished;
class CEventFileDeleted;
class CEventFileDeletedFinally;
class CEventFileDeletedLocally;
class CEventFileMoved;
class CEventFileMovedAndRenamed;
class CEventFileRecoveredFromTrash;
class CEventFileRenamed;
class CEventFileUndeleted;
class CEventFirstFileCreated;
class CEventFolderCreated;
class CEventFolderDeleted;
class CEventFolderMoved;
class CEventFolderMovedAndRenamed;
class CEventFolderRenamed;
class CEventVersionConflictIgnored;
class CEventVersionCreated;
class CEventVersionCreatedResolvingConflict;
class CEventVersionDeleted;
class CEventVersionMakeCurrent;
class CEventVersionNewMeta;
class CEventsFile;
class CFSOperations;
class QFileInfo;
class CFileSystemScanJob;
class CSynchronizer;

// The synchronizer's worker object: the dispatcher that applies the queued
// events one at a time under the space's lock, and the steps its handlers
// share (clean-up, delays, skips, history notes, publication of the user's
// own actions). Everything runs in the synchronizer's worker thread.
//
// Hold contract: a handler receives the event with one hold and gives it up
// exactly once, through cleanUpEventIn with release, delayFileEvent,
// delayBlobExchange, skipFileEvent or a release of its own; only the success
// path of a user action (creator type 6) keeps it for the GUI action that
// called the handler.
class CFSJobSynchronizer : public QObject,
                           public IGuiNotificationProducer,
                           public IScanJobProducer,
                           public IEventProducer,
                           public IHistoryEventProducer,
                           public IDelayedFileEventInfoProducer
{
    Q_OBJECT

public:
    static constexpr quint32 kStatusDelayedBlobExchange = 5;
    static constexpr quint32 kStatusDelayed = 6;
    static constexpr quint32 kStatusSkipped = 7;

    CFSJobSynchronizer(QObject* parent, CSynchronizer* synchronizer);
    ~CFSJobSynchronizer() override;

    QObject* getQObject() override { return this; }

    CFSOperations* getFSOperations();
    CDBFileSystemAPI* getDBFileSystemAPI();
    CSynchronizer* getSynchronizer() const { return m_Synchronizer; }

    // The dispatcher: one run of the worker thread.
    int startProcessing();

    // ---- shared steps ----------------------------------------------------
    void cleanUpEventIn(AEvent* event, bool deleteRow, bool release);
    void cleanUpEventOut(AEvent* event, bool deleteRow);
    void delayFileEvent(AEvent* event, const QString& path, const QString& name, CBlobConverter::TConvertError error,
                        bool report, bool force);
    void delayBlobExchange(AEvent* event, const QString& path, const QString& name,
                           CBlobConverter::TConvertError error, bool emitSignals);
    void skipFileEvent(AEvent* event, const QString& path, const QString& name, CBlobConverter::TConvertError error,
                       bool emitSignals);
    void createDownloadFinishedEvent(quint32 spaceID, const QString& versionID, const QString& filePath,
                                     const QString& fileName, const QString& creatorDeviceID);
    void createBlobErrorEvent(quint32 spaceID, const QString& blobID, const QString& filePath,
                              const QString& fileName, const QString& creatorDeviceID, const QString& errorText);
    void createSkippedErrorEvent(AEvent* event);
    void createDownloadFinishedEventAndDelay(const QString& globalSpaceID, const QString& versionGlobalID,
                                             quint32 spaceID);
    void createDownloadFinishedEventAndDelay(const QString& globalSpaceID, quint32 localVersionID, quint32 spaceID);
    bool processActivateSpace(AEvent* event);
    // Where the space keeps only the current version, the archived contents
    // of the file's other versions are removed; false when one could not be.
    bool checkAndHandleDownloadContentOnlyCurrent(quint32 spaceID, quint32 fileID);
    // The space's download-content mode and global id, both of which the
    // archive policies need; false, logged, when either is unknown.
    bool readDownloadContentMode(quint32 spaceID, quint32 fileID, quint32& mode, QString& globalSpaceID);
    // Asks for the file's contents that are not in the archive (only the
    // first under the only-current policy); nothing while the space is not
    // in its normal sync state or downloads no contents.
    void startReDownloadBlob(quint32 spaceID, quint32 fileID, const QString& fileName);
    // Where the space limits the versions kept of a file, its oldest
    // non-current versions beyond the limit are deleted for good and the
    // deletions published; true only when the space sets no limit.
    bool checkAndHandleDownloadContentVersionCount(quint32 spaceID, quint32 fileID);
    // A stored version deletion made on this device, or null.
    CEventVersionDeleted* createVersionDeletedEvent(quint32 spaceID, quint32 fileID, quint32 versionID);
    // Publishes the raise of the space's version to the first one that
    // knows version deletions.
    bool forceUpdateSpaceVersion(quint32 spaceID, const QString& globalSpaceID);
    void startReDownloadBlobByGlobalID(quint32 spaceID, const QString& fileGlobalID, const QString& fileName);
    // Asks the scanner to compare the directory with the database; handlers
    // call it after a failure so that the space is brought level again.
    void generateScanJob(quint32 spaceID, const QByteArray& spaceGlobalID, const QString& spaceRootPath,
                         const QString& scanDir, bool afterFailure);

    // Whether the target name in the folder is free, in the database and on
    // disk; a clash renames either the incoming item (name is changed) or the
    // local one to a conflict name.
    bool checkAndHandleNameClash(quint32 spaceID, const QString& rootPath, const QString& creatorDeviceID,
                                 const QDateTime& time, const QString& path, QString& name, bool& clashFound,
                                 bool renameIncoming);
    // A folder with a row but missing on disk is made again, through the
    // exchange folder, with its recorded time and a fresh file-system id.
    bool forceParentDirInFS(quint32 spaceID, quint32 fileID, const QString& rootPath, const QString& absolutePath);
    // A folder without a row: a folder-created event of this device is
    // stored and applied at once (one missing level only).
    bool forceCreateDirectory(quint32 spaceID, const QString& globalSpaceID, const QString& path,
                              const QByteArray& globalFileID);
    // The disk actions of a move or rename of a file or folder (the space's
    // download-content mode is read for files); false for contradicting input.
    bool checkFileMoveAndRenameOptions(quint32 spaceID, quint32 currentVersionInFSID, int lengthComparison,
                                       bool isSourceZeroByteFilePathTooLong, bool isTargetZeroByteFilePathTooLong,
                                       bool& isSourcePathTooLong, bool& isTargetPathTooLong, bool trashed,
                                       bool trashedByGlobalID, CSyncMoveOptions::TFileActions& actions);
    bool checkDirMoveAndRenameOptions(quint32 spaceID, quint32 currentVersionInFSID, bool trashed,
                                      bool secondTrashed, int lengthComparison, bool& isSourcePathTooLong,
                                      bool& isTargetPathTooLong, CSyncMoveOptions::TDirectoryActions& actions);
    // A move whose target name was taken becomes a move-and-rename to the
    // name left by the clash step, written over the move's row (which keeps
    // its id); null when the row cannot be rewritten. The caller owns the
    // result's hold; the move event is left as it is.
    CEventFileMovedAndRenamed* createFileMovedAndRenamedEvent(CEventFileMoved* event, const QString& newName);
    CEventFolderMovedAndRenamed* createFolderMovedAndRenamedEvent(CEventFolderMoved* event, const QString& newName);
    // A recovered or undeleted file that has to be moved, renamed or both
    // here, and a first version of a file unknown here, become the event of
    // what has to happen, written over the stored event's row (status 1).
    // Null on failure; the caller owns the result's hold.
    CEventFileMovedAndRenamed* createFileMovedAndRenamedEvent(CEventFileRecoveredFromTrash* event);
    CEventFileMovedAndRenamed* createFileMovedAndRenamedEvent(CEventFileUndeleted* event);
    CEventFileRenamed* createFileRenamedEvent(CEventFileRecoveredFromTrash* event);
    CEventFileRenamed* createFileRenamedEvent(CEventFileUndeleted* event);
    CEventFileMoved* createFileMovedEvent(CEventFileRecoveredFromTrash* event);
    CEventFileMoved* createFileMovedEvent(CEventFileUndeleted* event);
    CEventFirstFileCreated* createFirstFileCreatedEvent(CEventVersionCreated* event);
    // Before a folder is renamed or moved: the sub-folders and files whose
    // new path would be too long (files inside a listed folder are not listed
    // again), and among those files the ones that hold local work the
    // database does not know (no live row, or not the version recorded on
    // disk). False when there is such local work.
    using TPathAndName = QPair<QString, QString>;
    bool checkFSDirContentPaths(quint32 spaceID, const QString& rootPath, const QString& sourcePath,
                                const QString& targetPath, QList<TPathAndName>& tooLongFolders,
                                QList<TPathAndName>& tooLongFiles, QStringList& createdFiles,
                                QStringList& modifiedFiles);
    // The space's exchange folder ("in" for what is put in place, "out" for
    // what is replaced) followed by the id.
    static QString exchangePath(const QString& rootPath, bool in, const QString& id);

    // The action text of the history note for a skipped event of that class
    // ("Delete a.txt"); empty for a class without a note.
    static QString skippedActionText(const AEvent* event);

    // ---- checks at the entry of every handler ------------------------------
    // The space's root folder, or an empty text when it is not found.
    QString spaceRootPath(quint32 spaceID);
    // Whether the event may be applied at all; a refused event has been
    // skipped (history note, row marked, hold released) when it returns false.
    bool acceptEvent(AEvent* event);
    // The entry of every handler: its first log line, nothing for a null
    // event (with its last line), and acceptEvent.
    bool enterHandler(AEvent* event, const char* startLine, const char* endLine);
    // Whether the device that made the event belongs to a member of the space.
    bool isMemberDevice(const AEvent* event);
    // Whether the device id is this device's, letter case aside.
    static bool isThisDevice(const QString& deviceID);
    // The same, compared exactly: a device id differing in case is another
    // device.
    static bool madeByThisDevice(const QString& deviceID);

    // Puts the version's content from the archive in the file's place on
    // disk through the exchange folders and, with update, records it. A file
    // on disk that differs from the version recorded there (size or
    // modification time) is local work and is left alone (true). delay tells
    // the caller whether a retry can help.
    virtual bool exchangeCurrentVersionInFS(quint32& spaceID, const QString& globalSpaceID,
                                            const QString& fileGlobalID, const QString& versionGlobalID,
                                            const QString& creatorDeviceID, bool& delay,
                                            CBlobConverter::TConvertError& error, const QString& rootPath,
                                            const QString& folderPath, const QString& fileName,
                                            const QByteArray& spaceKey, const bool& compressed,
                                            const QDateTime& created, const QDateTime& versionTime,
                                            const QDateTime& versionInFSTime, const qint64& versionInFSSize,
                                            bool update);

    // ---- handlers of incoming events ----------------------------------------
    virtual bool processCreateFileEvent(CEventFirstFileCreated* event);
    virtual bool processDeleteFileEvent(CEventFileDeleted* event);
    virtual bool processRenameFileEvent(CEventFileRenamed* event);
    virtual bool processMoveFileEvent(CEventFileMoved* event);
    virtual bool processMoveAndRenameFileEvent(CEventFileMovedAndRenamed* event);
    virtual bool processCreateDirectoryEvent(CEventFolderCreated* event);
    virtual bool processDeleteDirectoryEvent(CEventFolderDeleted* event);
    virtual bool processRenameDirectoryEvent(CEventFolderRenamed* event);
    virtual bool processMoveDirectoryEvent(CEventFolderMoved* event);
    virtual bool processMoveAndRenameDirectoryEvent(CEventFolderMovedAndRenamed* event);
    virtual bool processDownloadFinishedEvent(CEventDownloadFinished* event);
    virtual bool processCreateVersionEvent(CEventVersionCreated* event);
    virtual bool processUndeleteFileEvent(CEventFileUndeleted* event);
    virtual bool processDeleteFileFinallyEvent(CEventFileDeletedFinally* event);
    virtual bool processDeleteVersionFinallyEvent(CEventVersionDeleted* event);
    virtual bool processRecoverFileFromTrashEvent(CEventFileRecoveredFromTrash* event);
    virtual bool processCreateVersionMeta(CEventVersionNewMeta* event);
    virtual bool processVersionMakeCurrent(CEventVersionMakeCurrent* event, quint32* localVersionID);
    virtual bool processCreateVersionResolvingConflict(CEventVersionCreatedResolvingConflict* event,
                                                       quint32* localVersionID);
    virtual bool processPurgeFile(CEventFileDeletedLocally* event);
    virtual bool processIgnoreVersionConflict(CEventVersionConflictIgnored* event);

    // ---- the user's own actions: applied first, then published -----------
    bool processGuiDeleteFileEvent(CEventFileDeleted* event);
    bool processGuiRenameFileEvent(CEventFileRenamed* event);
    bool processGuiUndeleteFileEvent(CEventFileUndeleted* event);
    bool processGuiMoveFileEvent(CEventFileMoved* event);
    bool processGuiMoveAndRenameFileEvent(CEventFileMovedAndRenamed* event);
    bool processGuiCreateDirectoryEvent(CEventFolderCreated* event);
    bool processGuiDeleteDirectoryEvent(CEventFolderDeleted* event);
    bool processGuiRenameDirectoryEvent(CEventFolderRenamed* event);
    bool processGuiMoveDirectoryEvent(CEventFolderMoved* event);
    bool processGuiMoveAndRenameDirectoryEvent(CEventFolderMovedAndRenamed* event);
    bool processGuiDeleteFileFinallyEvent(CEventFileDeletedFinally* event);
    bool processGuiRecoverFileFromTrashEvent(CEventFileRecoveredFromTrash* event);
    bool processGuiDeleteVersionFinallyEvent(CEventVersionDeleted* event);
    bool processGuiVersionMakeCurrent(CEventVersionMakeCurrent* event);
    bool processGuiCreateVersionResolvingConflict(CEventVersionCreatedResolvingConflict* event);
    bool processGuiIgnoreVersionConflict(CEventVersionConflictIgnored* event);

    bool scanOnFailure() const { return m_ScanOnFailure; }
    bool syncStopOnFailure() const { return m_SyncStopOnFailure; }

    // ---- deletion handlers (file, folder, final file, version, purge) ----
    // The disk operations used from now on, taken over (tests hand in
    // operations that fail on purpose).
    void replaceFSOperations(CFSOperations* operations);

private:
    enum TRowKind
    {
        eFileRow,
        eFolderRow
    };
    // The row of the file or folder the event names; the event is ended,
    // and the log says why, when there is none of that kind.
    bool readEventRow(AEvent* event, const QString& globalID, TRowKind kind, CDBFileEntryInfo& row);
    // The folder that holds path, found by its own path and name; logs why
    // when there is none.
    bool lookUpParentFolder(quint32 spaceID, const QString& path, quint32& parentID, QByteArray& parentGlobalID,
                            QString& parentPath, QString& parentName);
    // The same, recorded as the event's parent.
    bool recordParentFolder(CEventsFile* event, const QString& path, QString& parentPath, QString& parentName);

    // ---- the local-work rule's look-ups (CFSJobSynchronizerLocalWork.cpp) --
    // What the database records as on disk for the file.
    CSyncLocalWork::TRecord recordedVersionOnDisk(quint32 spaceID, quint32 fileID);
    // Whether the file found on disk, known by its place in the space, holds
    // work the database does not know; record, when given, receives what the
    // database has at that place.
    bool holdsLocalWork(quint32 spaceID, const QString& rootPath, const QFileInfo& file,
                        CSyncLocalWork::TComparison comparison, CSyncLocalWork::TRecord* record = nullptr);
    // The same for the copy at diskPath of a file whose version is on disk.
    bool holdsLocalWork(quint32 spaceID, quint32 fileID, const QString& diskPath);
    // Every entry below the folder, sub-folders included; links are listed
    // but never entered.
    static void forEachEntryBelow(const QString& folder, const std::function<void(const QFileInfo&)>& visit);
    // A zero-byte placeholder already there, left by an earlier attempt that
    // failed later on, counts as made (made stays false): it would otherwise
    // block the file for good.
    // Stores the outgoing copy of a user action and announces it; false
    // leaves the copy held for the caller.
    bool storeUserAction(AEvent* copy);
    // Stores the kept user actions of the space in order; true when none is
    // left kept.
    bool storeKeptUserActions(quint32 spaceID);
    bool createPlaceholderFile(const QString& rootPath, const QString& path, const QDateTime& created,
                               const QDateTime& modified, bool& made);
    // Whether the folder that holds absolutePath is the space root or lies
    // inside it once links are followed; logs the refusal.
    static bool writesInsideSpace(const QString& rootPath, const QString& absolutePath);
    // Whether a folder is the space's root or inside it once links are followed.
    static bool isFolderInsideSpace(const QString& rootPath, const QString& folder);

    enum TDiskStep
    {
        eDiskDone,
        eDiskParentMissing,
        eDiskFailed
    };
    // False, after a scan of the space was asked for, when the folder that
    // should hold the item is missing on disk; a too long folder path is
    // never looked for.
    bool parentFolderOnDisk(quint32 spaceID, const QString& rootPath, const QString& parentPath,
                            const QString& parentName, const QString& absoluteParent);
    // Takes a live file (or its placeholder) off the disk; with keepLocalWork
    // a copy that holds unrecorded work stays. diskPath tells what was meant.
    TDiskStep removeFileFromDisk(quint32 spaceID, const QString& rootPath, const QString& globalFileID,
                                 const QString& path, const QString& name, quint32 currentVersionInFSID,
                                 bool keepLocalWork, bool reserved, QString& diskPath);
    // Removes what lies below the folder and the folder itself, keeping with
    // keepLocalWork what the database does not know; never follows a link.
    bool removeFolderFromDisk(quint32 spaceID, const QString& rootPath, const QString& folder, const QString& safePath,
                              bool keepLocalWork);
    enum TBlobRemoval
    {
        eBlobMissing,
        eBlobRemoved,
        eBlobRenamed
    };
    // A blob that cannot be deleted gets failedSuffix appended to its name,
    // so that it no longer counts as the version's content.
    TBlobRemoval removeArchivedBlob(quint32 spaceID, const QString& versionGlobalID, const QString& failedSuffix);
    // The version's content waits in the upload queue, which reads it from
    // the archive until the depot has taken it; true too when the queue
    // cannot be read.
    bool uploadAwaited(quint32 spaceID, const QString& versionGlobalID);
    // A step on disk failed: the user's own action is dropped after its view
    // is refreshed, another member's event is delayed.
    void giveUpOnDisk(AEvent* event, const QString& path, const QString& name, int error, bool refreshVersions);
    // The space is scanned after a deletion step failed.
    void scanAfterDeletionFailure(AEvent* event, const QString& rootPath);
    // The folder that holds the item to delete, recorded in the event with
    // the item's path and name; false when the event has been ended (no such
    // folder in the database) or given up on (the folder is missing on disk).
    bool takeDeletionParent(CEventsFile* event, const QString& rootPath, const QString& path, const QString& name);
    // The end of a move to the trash, after the database step: the member's
    // deletion is shown, the user's own keeps its hold for publication.
    bool finishTrashing(CEventsFile* event, const QString& rootPath, const QString& path, bool trashedInDB,
                        const QString& diskPath, const char* finishedLine);
    bool echoOfTrashing(CEventsFile* event);
    // The frame of a file's or folder's move to the trash: a disk failure
    // delays the event, any other failure ends it.
    template <class TBody>
    bool guardTrashing(CEventsFile* event, const QString& rootPath, const QString& path, const QString& name,
                       const QString& diskPath, TBody&& body);
    // The start both moves to the trash share: entered, the entry logged and
    // the body run in guardTrashing with the values it fills in (path and
    // name of the row, diskPath of the item on disk).
    template <class TBody>
    bool runTrashing(CEventsFile* event, const char* startLine, const char* endLine, TBody&& body);
    // The frame of a final file or version deletion: a failed disk step
    // leaves the event as giveUpOnDisk does (refreshVersions passed on), any
    // other failure of the system's own ends the event and is passed on.
    template <class TBody>
    bool guardFinalDeletion(CEventsFile* event, const QString& path, const QString& name, const QString& diskPath,
                            bool refreshVersions, const char* finishedLine, TBody&& body);

public:

signals:
    void newFileSystemScanJob(CFileSystemScanJob* job);
    void refreshDBPathInfo(const quint32 spaceID, const QString path);
    void refreshTrash(const quint32 spaceID, const int count, const quint64 size);
    void doUpdateVersionsByPath(const quint32 spaceID, const QString path);
    void conflictDetected(const quint32 spaceID, const QString path, const QString name);
    void nameCollisionDetected(const quint32 spaceID, const QString path, const QString name);
    void eventInStarted(const quint32 classCode);
    void eventInFinished(const quint32 classCode);
    void eventOutStarted(const quint32 classCode);
    void eventOutFinished(const quint32 classCode);
    void newEvent(AEvent* event);
    void doActivateSpace(const quint32 spaceID);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);
    void newHistoryEvent(AEvent* event);
    void fileEventDelayed(const quint32 spaceID, const quint32 eventID, const quint8 classCode, const QString path,
                          const QString name, const CBlobConverter::TConvertError error);
    void blobExchangeDelayed(const quint32 spaceID, const quint32 eventID, const quint8 classCode,
                             const QString path, const QString name, const CBlobConverter::TConvertError error);
    void fileEventSkipped(const quint32 spaceID, const quint32 eventID, const quint8 classCode, const QString path,
                          const QString name, const CBlobConverter::TConvertError error);

protected:
    // The row stays waiting for a later hand-over of the space's events; the
    // event leaves memory.
    void leaveRowWaiting(AEvent* event);

private:
    // Hands the event to its handler; false when its class has none.
    bool dispatch(AEvent* event);
    void rejectUnknownClass(AEvent* event);
    void refuseEvent(AEvent* event, const QString& reason);
    // Publishes a copy of the user's applied action as an outgoing event and
    // ends the hold on the user's event. localID, when not 0, becomes the
    // copy's local id.
    bool publishUserAction(AEvent* event, quint32 localID);
    // The frame of every action of this device's user: the handler applies
    // the event (and may name the local id it made), the action is then
    // published.
    bool runGuiAction(AEvent* event, const std::function<bool(quint32* localID)>& handler);
    // A copy of the event for the history; the caller keeps its own hold.
    void emitHistoryOf(AEvent* event);
    // The same for an event made only for the history: its hold ends here.
    void emitHistoryCopy(AEvent* event);
    void emitNewEventCopy(AEvent* event);
    void forgetEvent(const AEvent* event);

    // ---- incoming file renames, moves, undeletes and recoveries ------------
    enum TFileRelocation
    {
        eRelocateRename,
        eRelocateMove,
        eRelocateMoveAndRename
    };
    // The one walk of a file rename, move or move-and-rename (event of the
    // kind's class).
    bool relocateFile(AEvent* event, TFileRelocation kind);
    // A restore whose file is live here: an echo at its place, otherwise the
    // rename, move or move-and-rename that brings it to the event's place.
    // A trashed folder of a restore's folder chain made present on disk
    // (unless its path is too long or it is there already); forced tells
    // whether it was made here. False: the event is ended.
    bool bringBackTrashedFolderOnDisk(AEvent* event, const QString& rootPath, quint32 folderID,
                                      const QString& creatorID, const QDateTime& created, const QString& path,
                                      const QString& name, bool& forced);
    // The receiving folder of a restore and its trashed parents, from the
    // top down, as far as the first live one; false when one is not found.
    bool trashedFolderChain(quint32 spaceID, const QByteArray& folderGlobalID, QList<CDBFileEntryInfo>& chain);
    // What both restores of a trashed file share from start to end: the
    // event's space and file, and the placeholder made on the way.
    struct TRestoreRun;
    // The frame of both restores: entered, the shared values read once, and
    // every failure taking back the placeholder before the event ends; a
    // disk failure ends the handler, any other is passed on.
    template <class TBody>
    bool runRestore(CEventsFile* event, const char* startLine, const char* finishedLine, TBody&& body);
    bool restoreLiveFile(AEvent* event, const char* className, quint32 fileID, const QString& rowPath,
                         const QString& rowName, const QString& targetPath, const QString& targetName);
    // The version's content put at path and name from the archive, or asked
    // for again where the archive does not hold it; false when the exchange
    // failed, delay and error telling why.
    bool placeArchivedVersion(CEventsFile* event, quint32 fileID, const CDBVersionEntry& version,
                              const QString& rootPath, const QString& path, const QString& name,
                              const QDateTime& created, bool& delay, CBlobConverter::TConvertError& error);

    // ---- folder handlers: creation, rename, move, move-and-rename ---------
    // (CFSJobSynchronizerIncomingFolders.cpp)
    struct TFolderWalk;
    // The disk and database steps a rename, move or move-and-rename shares
    // once its own preamble has found the folder and its new place.
    bool runFolderWalk(TFolderWalk& walk);
    // The change is in place already: the echo of this device's own one, or
    // a repeat.
    bool folderAlreadyInPlace(TFolderWalk& walk);
    bool findFolderMoveTarget(TFolderWalk& walk, const QString& targetParentGlobalID);
    bool applyFolderChangeInDB(TFolderWalk& walk);
    bool putBackFolderContent(TFolderWalk& walk, bool& keepRow);
    bool bringBackMovedFolder(TFolderWalk& walk);
    bool finishFolderWalk(TFolderWalk& walk, bool result);
    bool failFolderOnDisk(TFolderWalk& walk, CBlobConverter::TConvertError error);
    // The preamble and walk run inside one guard of the disk and database
    // exceptions; the event is ended on every way out.
    template <class TBody>
    bool guardFolderChange(TFolderWalk& walk, TBody&& body);
    // False, with the event refused, for a new name the database would not
    // take from another member.
    bool nameFitsTheDatabase(AEvent* event, const QString& rootPath, const QString& path, const QString& name);

    // ---- incoming file contents and versions (content, new versions, meta,
    // creation, make-current, conflict resolution) -------------------------
    enum TContentResult
    {
        eContentInPlace = 0,
        eContentLocalWorkKept,
        eContentFailed
    };
    // Where an incoming version's content is to go and what is recorded there.
    struct TContentTarget
    {
        quint32 spaceID = 0;
        QString globalSpaceID;
        quint32 fileID = 0;
        QString fileGlobalID;
        QString versionGlobalID;
        QString creatorDeviceID;
        QString rootPath;
        QString path;
        QString name;
        QByteArray spaceKey;
        bool compressed = false;
        QDateTime created;
        QDateTime versionTime;
        qint64 versionSize = 0;
        QDateTime onDiskTime;
        qint64 onDiskSize = 0;
        bool update = true;
    };
    bool spaceDataFor(quint32 spaceID, QString& rootPath, QByteArray& spaceKey);
    // The content the event's file information describes (the event's
    // version, creator and times), to go to path and name.
    TContentTarget contentTargetOf(const CEventsFile* event, const QString& fileGlobalID, quint32 fileID,
                                   const QString& path, const QString& name);
    // Puts the content in place unless the file holds an edit made here;
    // such an edit stays, and the conflict is recorded.
    TContentResult putContentInPlace(const TContentTarget& target, bool& delay,
                                     CBlobConverter::TConvertError& error);
    void recordConflict(quint32 spaceID, quint32 fileID, const QString& versionGlobalID, const QString& path,
                        const QString& name, const QString& creatorDeviceID);
    template <class TEvent>
    bool applyClonedVersion(TEvent* event, quint32* localVersionID, const char* startLine, const char* endLine);
    template <class TEvent>
    bool createFileFromClonedVersion(TEvent* event);
    bool createLocalClonedVersion(CEventVersionMakeCurrent* event, quint32 fileID, const QDateTime& now,
                                  quint32& versionID);
    bool createLocalClonedVersion(CEventVersionCreatedResolvingConflict* event, quint32 fileID,
                                  const QDateTime& now, quint32& versionID);
    bool createIncomingClonedVersion(CEventVersionMakeCurrent* event, quint32& versionID);
    bool createIncomingClonedVersion(CEventVersionCreatedResolvingConflict* event, quint32& versionID);
    static bool isResolution(const CEventVersionMakeCurrent*) { return false; }
    static bool isResolution(const CEventVersionCreatedResolvingConflict*) { return true; }

    CSynchronizer* m_Synchronizer;
    CBlobConverter m_BlobConverter;
    CDBFileSystemAPI* m_DBFileSystemAPI;
    CFSOperations* m_FSOperations;
    bool m_ScanOnFailure;
    bool m_SyncStopOnFailure;
};
