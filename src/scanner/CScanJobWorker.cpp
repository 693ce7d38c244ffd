#include "scanner/CScanJobWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CDirIterator.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFileSystemScanJob.h"
#include "core/CWatchDogSpaceLocker.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsFilter/CFileSystemFilter.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "misc/CSafePathComponent.h"
#include "scanner/CScanner.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr unsigned long kLockedAloneSleepMs = 500;
constexpr unsigned long kLockedOthersSleepMs = 200;
constexpr qint64 kCompareChunk = CBlobConverter::kStandardChunkSize;
// Dirs, Files, NoSymLinks, Hidden, System, NoDotAndDotDot.
// Folders, files, hidden and special entries; no links, no "." or "..". The
// sum 4875 stands for these where the skip of "." and ".." was bit 0x1000; the
// bits of today's QDir are named, or every folder's "." and ".." would reach
// the filter and be reported as invalid names.
const QDir::Filters kWalkFilters = QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot;
constexpr int kScannerFilterModule = 2;


// Removes the decrypted copy however the comparison ends.
struct TRemoveOnExit
{
    QString m_Path;
    ~TRemoveOnExit()
    {
        if (!m_Path.isEmpty())
            QFile::remove(m_Path);
    }
};

CBlobConverter* standardConverter()
{
    return new CBlobConverter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                              CEncryptionSettings(), CBlobConverter::kStandardHashMode);
}

void emitCopy(CScanJobWorker* worker, CArchiveJob* job, int receivers)
{
    CArchiveJob* copy = job->clone();
    copy->addConnections(receivers);
    emit worker->newArchiveJob(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(job);
}
} // namespace

uint qHash(const TChangedPath& path, uint seed)
{
    return qHash(path.m_From.toLower(), seed) ^ qHash(path.m_To.toLower(), seed);
}

CScanJobWorker::CScanJobWorker(QObject* parent, CScanner* scanner)
    : QObject(parent)
    , m_Scanner(scanner)
    , m_DBFileSystemAPI(nullptr)
    , m_FSOperations(nullptr)
{
}

CScanJobWorker::~CScanJobWorker()
{
    releaseResources();
}

QObject* CScanJobWorker::getQObject()
{
    return this;
}

CDBFileSystemAPI* CScanJobWorker::getDBFileSystemAPI()
{
    if (!m_DBFileSystemAPI) {
        m_DBFileSystemAPI = new CDBFileSystemAPI(CDBConnection::currentThreadConnectionName());
    }
    return m_DBFileSystemAPI;
}

CFSOperations* CScanJobWorker::getFSOperations()
{
    if (!m_FSOperations)
        m_FSOperations = new CFSOperations();
    return m_FSOperations;
}

void CScanJobWorker::replaceFSOperations(CFSOperations* operations)
{
    delete m_FSOperations;
    m_FSOperations = operations;
}

void CScanJobWorker::releaseResources()
{
    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    delete m_FSOperations;
    m_FSOperations = nullptr;
}

QString CScanJobWorker::fileInfoToString(const CKLFileInfo& info)
{
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz");
    return QStringLiteral("[ %1, %2 , %3 , %4 , %5 , %6 , %7 ]")
        .arg(QString::number(info.m_FSID), info.m_Created.toString(format), info.m_Modified.toString(format),
             QString::number(info.m_Size), QString::fromLatin1(info.m_Fingerprint.toHex()), info.m_Path, info.m_Name);
}

QString CScanJobWorker::compareFolderFor(quint32 spaceID)
{
    return CArchiveManager::getTmpComparePath(true, false) + QString::number(spaceID) + QLatin1Char('/');
}

void CScanJobWorker::emitArchiveJob(CArchiveJob* job)
{
    emitCopy(this, job, receivers(SIGNAL(newArchiveJob(CArchiveJob*))));
}

bool CScanJobWorker::startProcessing()
{
    KL_DEBUG << "entering startProcessing() ...";
    const bool normalEnd = catchAndLog("startProcessing", [this]() {
        while (CBasicThread::isCurrentThreadRunning() && m_Scanner) {
            CFileSystemScanJob* job = nullptr;
            if (!m_Scanner->getNextScanJob(&job))
                break;
            KL_THROW_ASSERT(job);
            KL_DEBUG << QThread::currentThreadId();
            const quint32 spaceID = job->m_SpaceID;
            {
                bool locked = false;
                CWatchDogSpaceLocker spaceLock(CModuleTypes::eScanner, spaceID, false, &locked);
                if (!locked) {
                    KL_DEBUG << "space" << spaceID << "locked, reinserting job ...";
                    m_Scanner->onNewFileSystemScanJob(job);
                    QThread::msleep(m_Scanner->getScanJobCount() <= 1 ? kLockedAloneSleepMs : kLockedOthersSleepMs);
                    continue;
                }
                m_Scanner->reportBusy(spaceID);
                switch (job->m_ScanType) {
                case CFileSystemScanJob::eEqualize:
                    equalize(0, job);
                    break;
                case CFileSystemScanJob::eReadIn:
                    readInDirectory(job);
                    break;
                default:
                    KL_CRITICAL << "This should not happen !!!!" << job->m_ScanType;
                    IGuardedEmit::releaseConnection(job);
                    break;
                }
            }
            if (spaceID != 0)
                m_Scanner->reportReady(spaceID);
        }
    });
    if (!normalEnd)
        return false;
    KL_DEBUG << "leaving startProcessing() ...";
    releaseResources();
    return true;
}

void CScanJobWorker::readInDirectory(CFileSystemScanJob* job)
{
    if (!job)
        return;
    CFSFilter* filter = CFileSystemFilter::instance()->getSpaceFilter(job->m_SpaceID);
    CDirIterator iterator(job->m_ScanDir, kWalkFilters, QDirIterator::IteratorFlags(2), filter,
                          job->m_SpacePath, kScannerFilterModule);
    QList<QFileInfo> dirs;
    QList<QFileInfo> files;
    iterator.dirIterate(dirs, files, false, true);
    CFSOperations* operations = getFSOperations();
    auto emitCreate = [&](const QFileInfo& entry, bool isDir) {
        const QString relative =
            CPathOperations::makeSpaceRelativePath(job->m_SpacePath, entry.absolutePath(), false, true);
        quint64 fsID = 0;
        operations->getFSID(entry.absolutePath() + QLatin1Char('/') + entry.fileName(), fsID);
        const QDateTime created = entry.metadataChangeTime().toUTC();
        CArchiveJob* archiveJob =
            isDir ? CArchiveJob::createDirectoryJob(job->m_SpaceID, fsID, CModuleTypes::eScanner, relative,
                                                    entry.fileName(), created)
                  : CArchiveJob::createFileJob(job->m_SpaceID, fsID, CModuleTypes::eScanner, relative,
                                               entry.fileName(), created, entry.size());
        emitArchiveJob(archiveJob);
    };
    for (const QFileInfo& dir : qAsConst(dirs))
        emitCreate(dir, true);
    dirs.clear();
    for (const QFileInfo& file : qAsConst(files))
        emitCreate(file, false);
    files.clear();
    emit jobFinished(job->m_SpaceID);
    IGuardedEmit::releaseConnection(job);
}

bool CScanJobWorker::spaceRootUsable(quint32 spaceID, const QString& spaceRoot) const
{
    const QFileInfo root(spaceRoot);
    if (spaceRoot.isEmpty() || !root.exists() || !root.isDir() || !root.isReadable() || !root.isExecutable()) {
        KL_CRITICAL << "failed to find space root path" << spaceID << quoted(spaceRoot);
        return false;
    }
    return true;
}

bool CScanJobWorker::hashCompareFiles(quint32 spaceID, const CKLFileInfo& fsFile, const CKLFileInfo& dbFile,
                                      const QString& spaceRoot)
{
    if (dbFile.m_Fingerprint.isEmpty())
        return false;
    if (!spaceRootUsable(spaceID, spaceRoot))
        return false;
    QScopedPointer<CBlobConverter> converter(standardConverter());
    const QString path = CPathOperations::combineDirPath(spaceRoot, fsFile.m_Path, false) + fsFile.m_Name;
    QByteArray digest;
    if (!converter->hashFile(path, digest))
        return false;
    return digest.size() == dbFile.m_Fingerprint.size() && digest == dbFile.m_Fingerprint;
}

bool CScanJobWorker::byteCompareFiles(quint32 spaceID, const QByteArray& globalSpaceID, const QByteArray& spaceKey,
                                      const QString& spaceRoot, const QString& compareFolder,
                                      const CKLFileInfo& fsFile, const CKLFileInfo& dbFile)
{
    QByteArray versionGlobalID;
    bool found = false;
    catchAndLog("getGlobalVersionIDByID", [&]() {
        found = getDBFileSystemAPI()->getGlobalVersionIDByID(spaceID, dbFile.m_VersionID, versionGlobalID, false);
    });
    if (!found || versionGlobalID.isEmpty()) {
        KL_CRITICAL << "FileVersion not found in DB for ByteCompare!" << spaceID << quoted(dbFile.m_Path)
                    << quoted(dbFile.m_Name);
        return false;
    }
    // Both ids come from rows that other members' events wrote; they name
    // files here and must stay single path components.
    const QString versionID = QString::fromLatin1(versionGlobalID);
    const QString spaceGlobal = QString::fromLatin1(globalSpaceID);
    if (!CSafePathComponent::isSafe(versionID) || !CSafePathComponent::isSafe(spaceGlobal)) {
        KL_CRITICAL << "refusing version or space id as file name:" << quoted(versionID) << quoted(spaceGlobal);
        return false;
    }
    const QString blob = CArchiveManager::getBlobPath(spaceGlobal, versionID, true, false) + versionID;
    if (!spaceRootUsable(spaceID, spaceRoot))
        return false;
    const QString diskFile = CPathOperations::combineDirPath(spaceRoot, fsFile.m_Path, false) + fsFile.m_Name;
    const QString tempFile = CPathOperations::buildPath(compareFolder, versionID, QString(), false, false);
    if (!CSafePathComponent::isInside(compareFolder, tempFile))
        return false;
    TRemoveOnExit removeCopy{tempFile};
    QScopedPointer<CBlobConverter> converter(standardConverter());
    if (!converter->blobToFile(blob, tempFile, spaceKey, dbFile.m_VersionFlag4, true)) {
        KL_CRITICAL << "failed to convert fileFromDB" << quoted(fileInfoToString(dbFile));
        return false;
    }
    QFile::setPermissions(tempFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return sameContent(diskFile, tempFile);
}

bool CScanJobWorker::sameContent(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    if (a.size() != b.size())
        return false;
    QByteArray chunkA(int(kCompareChunk), Qt::Uninitialized);
    QByteArray chunkB(int(kCompareChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 readA = a.read(chunkA.data(), kCompareChunk);
        const qint64 readB = b.read(chunkB.data(), kCompareChunk);
        if (readA < 0 || readB < 0 || readA != readB)
            return false;
        if (readA == 0)
            return a.atEnd() && b.atEnd();
        if (memcmp(chunkA.constData(), chunkB.constData(), size_t(readA)) != 0)
            return false;
    }
}
