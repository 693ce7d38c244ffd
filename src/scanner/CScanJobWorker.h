#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "dbapi/CKLFileInfo.h"
#include "misc/CPath.h"

class CArchiveJob;
class CDBFileSystemAPI;
class CFSOperations;
class CFileSystemScanJob;
class CScanner;

// A directory that changed its place between the database and the disk: its
// folder text in the database and on disk. Letter case counts for equality;
// the hash ignores it.
struct TChangedPath
{
    QString m_From;
    QString m_To;
    bool operator==(const TChangedPath& other) const { return m_From == other.m_From && m_To == other.m_To; }
};
uint qHash(const TChangedPath& path, uint seed = 0);

using TFileInfoList = QList<CKLFileInfo>;
using TJobList = QList<CArchiveJob*>;
using TChangedPaths = QSet<TChangedPath>;
using TDeletedPaths = QSet<CPath>;

// Does the scanner's work in the scan worker thread: takes the queued scan
// jobs one at a time under the space's lock, compares the database with the
// disk or reads a moved-in directory in, and emits every finding as an
// archive job.
class CScanJobWorker : public QObject, public IArchiveJobProducer
{
    Q_OBJECT

public:
    CScanJobWorker(QObject* parent, CScanner* scanner);
    ~CScanJobWorker() override;

    QObject* getQObject() override;

    bool startProcessing();
    // Takes over the caller's hold on the job.
    bool equalize(int unused, CFileSystemScanJob* job);
    void readInDirectory(CFileSystemScanJob* job);

    void equalizeDirectories(quint32 spaceID, const QByteArray& globalSpaceID, const QString& spaceRoot,
                             TFileInfoList& fsDirs, TFileInfoList& dbDirs, TJobList& created, TJobList& deleted,
                             TJobList& renamed, TJobList& moved, TJobList& movedAndRenamed,
                             TChangedPaths& changedPaths, TDeletedPaths& deletedPaths);
    void equalizeFiles(quint32 spaceID, const QByteArray& globalSpaceID, const QString& spaceRoot,
                       const QByteArray& spaceKey, const TChangedPaths& changedPaths,
                       const TDeletedPaths& deletedPaths, TFileInfoList& fsFiles, TFileInfoList& dbFiles,
                       TJobList& created, TJobList& modified, TJobList& deleted, TJobList& renamed, TJobList& moved,
                       TJobList& movedAndRenamed, bool fatMode);

    bool hashCompareFiles(quint32 spaceID, const CKLFileInfo& fsFile, const CKLFileInfo& dbFile,
                          const QString& spaceRoot);
    bool byteCompareFiles(quint32 spaceID, const QByteArray& globalSpaceID, const QByteArray& spaceKey,
                          const QString& spaceRoot, const QString& compareFolder, const CKLFileInfo& fsFile,
                          const CKLFileInfo& dbFile);
    // Whether the two files hold the same bytes, read a chunk at a time so
    // that files of any size fit.
    static bool sameContent(const QString& first, const QString& second);
    // The space's folder for decrypted comparison copies, below the archive's "tmpCompare/".
    static QString compareFolderFor(quint32 spaceID);

    CDBFileSystemAPI* getDBFileSystemAPI();
    CFSOperations* getFSOperations();
    // The disk operations of the next run, taken over (tests hand in
    // operations that fail on purpose); a release ends them as well.
    void replaceFSOperations(CFSOperations* operations);
    void releaseResources();

    static QString fileInfoToString(const CKLFileInfo& info);

signals:
    void newArchiveJob(CArchiveJob* job);
    void jobFinished(quint32 spaceID);

private:
    bool equalizeRun(CFileSystemScanJob* job);
    void emitArchiveJob(CArchiveJob* job);
    bool spaceRootUsable(quint32 spaceID, const QString& spaceRoot) const;

    CScanner* m_Scanner;
    CDBFileSystemAPI* m_DBFileSystemAPI;
    CFSOperations* m_FSOperations;
};
