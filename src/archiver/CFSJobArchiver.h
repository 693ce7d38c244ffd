#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include "IniFile/CBlobConverter.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IGuiNotificationProducer.h"
#include "KL2Interfaces/IHistoryEventProducer.h"
#include "KL2Interfaces/IScanJobProducer.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "app/spaces/CSpaceDataCache.h"

class AEvent;
class CArchiveJob;
class CArchiver;
class CDBFileSystemAPI;
class CFSFilter;
class CFSOperations;
class CFileSystemScanJob;
class QTimerEvent;

// Turns archive jobs into database changes, staged blobs, outgoing events,
// history events, notifications for the views and scan requests. One
// instance serves the normal queue, one the delayed queue; each lives in its
// own thread with its own database connection.
class CFSJobArchiver : public QObject,
                       public IEventProducer,
                       public IGuiNotificationProducer,
                       public IScanJobProducer,
                       public IHistoryEventProducer
{
    Q_OBJECT

public:
    CFSJobArchiver(QObject* parent, CArchiver* archiver, bool delayed);
    ~CFSJobArchiver() override;

    QObject* getQObject() override;

    bool processJob();
    // The job becomes the current one and is processed as a pass would,
    // without the space lock (the caller holds what it needs).
    bool processJob(CArchiveJob* job);

    CDBFileSystemAPI* getDBFileSystemAPI();
    CFSOperations* getFSOperations();
    CFSFilter* getSpaceFilter(quint32 spaceID);
    void delayCurrentJob();
    void releaseCurrentJob();
    void cleanUp();
    bool publishEvents(QList<AEvent*>& events);
    void clearEventList(QList<AEvent*>& events);
    void signalRefreshTrash(quint32 spaceID);
    bool hashFile(const QString& dirPath, const QString& name, QByteArray& hash);
    bool copyBlobToPreArchiv(quint32 spaceID, quint32 versionID, const QString& dirPath, const QString& name,
                             QByteArray& hash, QByteArray& blobHash, qint64& blobSize, bool& compressed,
                             bool hashPlain, bool hashBlob);
    void emitConflictHistoryEvent(quint32 spaceID, quint32 versionID, const QString& path, const QString& name,
                                  const QString& deviceID, const QString& text);
    void generateScanJob(quint32 spaceID, bool alreadyScanned, bool afterFailure, const QString& path, int mode,
                         int scanType, int jobCreator);
    bool multipleNamesExistsInFS();

    bool processCreateJob();
    bool processInternalCreateDirectoryJob();
    bool processInternalCreateFileOrVersion();
    bool processDeleteJob();
    bool processMoveAndOrRenameJob();
    bool checkExistingPath(bool* collision, bool allowScan);

    // The archive size in KiB announced for a blob of the given bytes.
    static qint64 archiveSizeInKiB(qint64 blobSize);
    // Whether two directory entries name the same place when letter case is
    // ignored; a directory also clashes with the placeholder of a file whose
    // content is not on disk.
    static bool namesClash(const QString& entryName, const QString& targetName, bool directory);
    // Whether a folder path and name of a job stay one place inside the
    // space: every component a plain name, no "." or "..".
    static bool isSafePlace(const QString& path, const QString& name);

    CArchiveJob* currentJob() const { return m_CurrentJob; }
    bool isDelayed() const { return m_IsDelayed; }

signals:
    void newFileSystemScanJob(CFileSystemScanJob* job);
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalID);
    void doReDownloadBlob(const quint32 spaceID, const QString fileID, const QString versionID);
    void refreshDBPathInfo(const quint32 spaceID, const QString path);
    void doUpdateVersionsByPath(const quint32 spaceID, const QString path);
    void refreshTrash(const quint32 spaceID, const int count, const quint64 size);
    void conflictDetected(const quint32 spaceID, const QString path, const QString name);
    void nameCollisionDetected(const quint32 spaceID, const QString path, const QString name);
    void eventInStarted(const quint32 classType);
    void eventInFinished(const quint32 classType);
    void eventOutStarted(const quint32 classType);
    void eventOutFinished(const quint32 classType);
    void newHistoryEvent(AEvent* event);

public slots:
    virtual bool startProcessing();
    virtual bool stopProcessing();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void startRetryTimer();
    void emitEvent(AEvent* event);
    // One name-clash rename on the disk through the space's exchange folder.
    bool renameAside(const QString& dirPath, const QString& fromName, const QString& toName, bool directory,
                     const QString& rootPath);
    bool handleCreateCollision(bool isDirectory, const QString& dirPath, const QString& fullPath,
                               const QString& rootPath, bool& fileEnded);
    bool trashStep(bool isDirectory, quint32 spaceID, const QString& path, const QString& name,
                   const QDateTime& deleted, QList<AEvent*>& events);
    // Hands a create job for one file name to the queue, so that the name's
    // entry is made to match what the disk holds there now.
    void queueFileRecord(const QString& path, const QString& name, quint64 fsID);
    bool recordAndStage(bool& conflicted, quint32& previousVersionID, const QString& rootPath, const QString& dirPath);

    CArchiver* m_Archiver;
    ASerializeFactory m_SerializeFactory;
    CBlobConverter m_BlobConverter;
    CDBFileSystemAPI* m_DBFileSystemAPI;
    CFSOperations* m_FSOperations;
    CSpaceDataCache m_SpaceDataCache;
    QHash<quint32, CFSFilter*> m_SpaceFilters;
    bool m_ScanOnFailure;
    bool m_HashCompareBlobs;
    QMutex m_Mutex;
    bool m_TimerActive;
    int m_TimerId;
    bool m_IsDelayed;
    CArchiveJob* m_CurrentJob;
    // The entry whose file the current create job found replaced by another
    // one under the same name (0: none), and whether the job trashes it and
    // records the new file; set by the existing-path check of that job only.
    quint32 m_ReplacedEntryID = 0;
    bool m_TrashReplacedEntry = false;
};
