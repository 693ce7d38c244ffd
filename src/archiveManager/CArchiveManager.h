#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

#include "KL2Interfaces/IArchiveManagerStatusProducer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "core/IArchiveManagerModule.h"
#include "threading/CSingleton.h"

class CArchiveCacheWorker;
class CArchiveCacheWorkerThread;
class CDBFileSystemAPI;
class IArchiveCacheProgressInfoConsumer;
class QTimerEvent;

// The local archive as a whole: its places (the static folder getters, which
// every module uses and which need nothing of the rest), the size bound of
// its cache with the clean-up timer, and the maintenance jobs, run one at a
// time on the archive cache worker's thread. A job that moves or replaces the
// archive first has the module supervisor stop every other module's access
// and lets it resume when the job's thread has ended.
//
// Lives in the main thread; all slots run there.
class CArchiveManager : public QObject,
                        public IStatusInfoProducer,
                        public IArchiveManagerStatusProducer,
                        public IArchiveManagerModule,
                        public CSingleton<CArchiveManager>
{
    Q_OBJECT
    friend class CSingleton<CArchiveManager>;

public:
    ~CArchiveManager() override;

    // The cache sizes offered to the user in bytes, -1 standing for unlimited.
    static QList<qint64> getArchiveSizeChoices();

    // The cache bound is read by the clean-up in the worker thread while the
    // settings panel writes it, hence atomic; the setters also store it.
    qint64 getCacheSizeLimit() const { return m_ArchiveCacheSize; }
    void setCacheSizeLimit(qint64 bytes);
    bool isCacheEnabled() const { return m_ArchiveCacheEnabled; }
    void setCacheEnabled(bool enabled);
    quint32 getCleanupInterval() const { return m_ArchiveCacheCleanupInterval; }

    // IStatusInfoProducer, IArchiveManagerStatusProducer, IArchiveManagerModule
    QObject* getQObject() override;
    IStatusInfoProducer* getStatusInfoProducer() override { return this; }
    IArchiveManagerStatusProducer* getArchiveManagerStatusProducer() override { return this; }
    bool registerArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer) override;
    bool unregisterArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer) override;

    // Total archive size from the database; false (logged) when it cannot be read.
    bool getArchiveSize(qint64& size);
    bool isWorkerActive() const;
    CArchiveCacheWorker* worker() const { return m_ArchiveCacheWorker.get(); }

    // The base setting, else the data folder, which then becomes the setting.
    // Always ends with "/": a base typed without it would put the archive
    // folders beside the base instead of inside it.
    static QString getArchiveBasePath(bool create);

    static QString getArchivPath(bool absolute, bool create);
    static QString getPreArchivPath(bool absolute, bool create);
    static QString getTempPath(bool absolute, bool create);
    static QString getUpdatePath(bool absolute, bool create);
    static QString getPublishPath(bool absolute, bool create);
    static QString getRestoredVersionsPath(bool absolute, bool create);
    // Where folders that resisted deletion wait for the next start, which empties it.
    static QString getToDeletePath(bool absolute, bool create);
    // Decrypted copies made for comparisons land here: owner-only, because
    // they are plain content of the spaces.
    static QString getTmpComparePath(bool absolute, bool create);

    // The staging folder of one space's new versions, named by its local id.
    static QString getSpacePreArchivPath(quint32 spaceID, bool absolute, bool create);

    // The folder of one blob: the space's global id, then the first two
    // characters of the blob name, both upper case. Both come from other
    // members; callers check them with CSafePathComponent before they join
    // the blob name (see blobExistsInArchive).
    static QString getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create);

    // Forgets the remembered folders and makes the whole layout under the
    // current base, remembering each folder.
    static void createArchiveFolders();

    // Points `fileInfo` at the blob's place in the space's archive folder and
    // answers whether the blob is there. A blob name that is no single safe path
    // component (it comes from another member) is refused and names no place.
    static bool blobExistsInArchive(quint32 spaceID, const QByteArray& blobName, QFileInfo& fileInfo);

public slots:
    bool checkArchive();
    bool cleanUpArchiveCache();
    // The jobs that need every other module off the archive: recorded, and
    // started when the supervisor answers that the access has stopped.
    bool moveArchive(QString source, QString target);
    bool safeMoveArchive(QString source, QString target);
    bool importArchive(QString source, QString target);
    bool exportArchive(QString source, QString target);
    bool deleteArchive(QString source);
    bool startUp();
    bool shutDown();
    void stopArchiveProcessing(bool startAccess = true);
    void onStoppedArchiveAccess() override;

signals:
    void startingUp(const quint32 type, const quint32 spaceID);
    void started(const quint32 type, const quint32 spaceID);
    void shuttingDown(const quint32 type, const quint32 spaceID);
    void shutDown(const quint32 type, const quint32 spaceID);
    void ready(const quint32 type, const quint32 spaceID);
    void busy(const quint32 type, const quint32 spaceID);
    void abort(const quint32 type, const quint32 spaceID);
    void overload(const quint32 type, const quint32 spaceID);
    void doStopArchiveAccess();
    void doStartArchiveAccess();
    void doAbortStopArchiveAccess();

protected:
    CArchiveManager();
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onWorkerThreadStarted();
    void onWorkerThreadFinished();
    void onWorkerThreadTerminated();

private:
    bool startWorkerThread(quint32 kind, const QString& source, const QString& target);
    bool stopWorkerThread();
    bool requestStoppedAccessJob(const char* slot, quint32 kind, const QString& source, const QString& target);
    void onWorkerThreadEnded();

    QMutex m_Mutex;
    std::atomic<qint64> m_ArchiveCacheSize{524288000};
    std::atomic<bool> m_ArchiveCacheEnabled{true};
    quint32 m_ArchiveCacheCleanupInterval = 3600000;
    std::unique_ptr<CArchiveCacheWorker> m_ArchiveCacheWorker;
    // A child of this object: deleted with it, after the worker has stopped.
    CArchiveCacheWorkerThread* m_ArchiveCacheWorkerThread = nullptr;
    int m_CleanupTimerId = 0;
    QString m_RequestedSourcePath;
    QString m_RequestedTargetPath;
    quint32 m_RequestedJobType = 0;
    CDBFileSystemAPI* m_DBFileSystemAPI = nullptr;

    enum EFolder
    {
        eArchiv = 0,
        ePreArchiv,
        eTemp,
        eUpdate,
        ePublish,
        eRestoredVersions,
        eToDelete,
        eTmpCompare,
        eFolderCount
    };

    static QString relativeName(EFolder kind);
    static QString folder(EFolder kind, bool absolute, bool create);
    static QString withSlash(const QString& path);
    static void makeFolder(const QString& path);
};
