#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <atomic>

#include "KL2Interfaces/IArchiveCacheProgressInfoProducer.h"
#include "archiveManager/CArchiveEviction.h"

class CArchiveManager;
class CDBFileSystemAPI;
class IFSOperations;

// Carries out one maintenance job of the archive manager away from the main
// thread: the check that completes the archive bookkeeping, the cache
// clean-up with its two preliminary clean-ups, and the move of the archive.
// The manager writes the job fields while the worker's thread is idle and
// then starts the thread, which runs startProcessing() once.
class CArchiveCacheWorker : public QObject, public IArchiveCacheProgressInfoProducer
{
    Q_OBJECT

public:
    enum EArchiveJob : quint32
    {
        eNoArchiveJob = 0,
        eCheckArchive = 1,
        eCleanUpArchiveCache = 2,
        eMoveArchive = 3,
        eSafeMoveArchive = 4,
        eExportArchive = 5,
        eImportArchive = 6,
        eDeleteArchive = 7
    };

    explicit CArchiveCacheWorker(CArchiveManager* manager);
    ~CArchiveCacheWorker() override;

    QObject* getQObject() override { return this; }

    void setJob(EArchiveJob kind, const QString& source, const QString& target);
    EArchiveJob getJobType() const { return m_JobType; }

    bool startProcessing();
    bool checkArchive();
    bool cleanUpArchiveCache();
    bool cleanUpTempDownloadFolder();
    bool cleanUpFragments();
    // All or nothing: the stored location switches only when every folder arrived.
    bool moveArchive(const QString& sourceBase, const QString& targetBase);

    // A move ends only at its next file and then winds back, which must not be
    // cut short: the manager asks for the stop here and waits for the thread.
    void requestStop() { m_StopRequested = true; }

    CDBFileSystemAPI* getDBFileSystemAPI();
    IFSOperations* getFSOperations();
    void releaseResources();

    // Whether a directory name in the archive folder is the blob folder of a
    // space that no longer exists: 31 hexadecimal digits, no live space's id.
    // liveGlobalIDs are upper case.
    static bool isFragmentName(const QString& name, const QSet<QString>& liveGlobalIDs);

signals:
    void archiveProcessingStarted();
    void archiveProcessingFinished();
    void checkArchiveStarted();
    void checkArchiveFinished();
    void cleanUpFragmentsStarted();
    void cleanUpFragmentsFinished();
    void checkArchiveProgress(quint32 total, quint32 position, qint64 bytes);
    void cleanUpArchiveCacheStarted(qint64 archiveSize);
    void cleanUpArchiveCacheFinished(qint64 archiveSize);
    void cleanUpArchiveCacheProgress(quint32 total, quint32 position, qint64 bytes);
    void scanArchiveStarted(quint32 folder);
    void scanArchiveFinished(quint32 folder);
    void moveArchiveStarted(quint32 folder, qint64 bytes);
    void moveArchiveFinished(quint32 folder, qint64 bytes);
    void moveArchiveProgress(quint32 folder, quint32 total, quint32 position, qint64 bytes);
    void safeMoveArchiveStarted(quint32 folder, qint64 bytes);
    void safeMoveArchiveFinished(quint32 folder, qint64 bytes);
    void safeMoveArchiveProgress(quint32 folder, quint32 total, quint32 position, qint64 bytes);
    void exportArchiveStarted(quint32 folder, qint64 bytes);
    void exportArchiveFinished(quint32 folder, qint64 bytes);
    void exportArchiveProgress(quint32 folder, quint32 total, quint32 position, qint64 bytes);
    void importArchiveStarted(quint32 folder, qint64 bytes);
    void importArchiveFinished(quint32 folder, qint64 bytes);
    void importArchiveProgress(quint32 folder, quint32 total, quint32 position, qint64 bytes);
    void deleteArchiveStarted(quint32 folder, qint64 bytes);
    void deleteArchiveFinished(quint32 folder, qint64 bytes);
    void deleteArchiveProgress(quint32 folder, quint32 total, quint32 position, qint64 bytes);

protected:
    // The file system of the jobs; a test hands in one that fails on cue.
    virtual IFSOperations* createFSOperations();

private:
    bool stopped() const;
    // The versions the clean-up may give up, oldest first; false when the
    // database could not say.
    bool evictionCandidates(qint64 archiveSize, QList<CArchiveEviction::TRow>& rows);
    // Under the space's lock: clears the archived state, then removes the
    // blob. Adds the bytes freed; false when the job must end.
    bool evict(const CArchiveEviction::TRow& row, quint32 total, quint32 position, qint64& runningSize);
    QString blobFile(const QString& globalSpaceID, const QByteArray& versionGlobalID) const;

    CDBFileSystemAPI* m_DBFileSystemAPI = nullptr;
    IFSOperations* m_FSOperations = nullptr;
    EArchiveJob m_JobType = eNoArchiveJob;
    QString m_SourcePath;
    QString m_TargetPath;
    CArchiveManager* m_ArchiveManager;
    std::atomic<bool> m_StopRequested{false};
};
