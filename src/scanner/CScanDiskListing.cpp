#include "scanner/CScanDiskListing.h"

#include <QThread>
#include <pthread.h>

#include "fsapi/CPathOperations.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/threads/CBasicThread.h"
#include "threading/threads/CCancellationHold.h"

namespace
{
// How soon a stop request of the owner reaches a walk the owner waits for.
constexpr unsigned long kStopPollMs = 50;
} // namespace

CScanDiskListing::CScanDiskListing(const QString& scanDir, const QString& spaceRoot, CFSFilter* filter,
                                   QDir::Filters filters, int filterModule, IFSOperations* fileSystem)
    : m_Iterator(scanDir, filters, QDirIterator::Subdirectories, filter, spaceRoot, filterModule)
    , m_SpaceRoot(spaceRoot)
{
    m_Iterator.setFileSystem(fileSystem);
}

CScanDiskListing::~CScanDiskListing()
{
    if (!m_Thread)
        return;
    CCancellationHold hold;
    m_Iterator.setAborted(true);
    m_Thread->wait();
}

void CScanDiskListing::start()
{
    if (m_Thread)
        return;
    m_Thread.reset(QThread::create([this] { run(); }));
    m_Thread->setObjectName(QStringLiteral("ScanDiskListing"));
    m_Thread->start();
}

bool CScanDiskListing::take(QList<CKLFileInfo>& dirs, QList<CKLFileInfo>& files)
{
    if (!m_Thread)
        return false;
    // An owner asked to stop compares nothing: what the listing found by
    // then is dropped.
    bool stopped = false;
    {
        CCancellationHold hold;
        for (;;) {
            if (!stopped && !CBasicThread::isCurrentThreadRunning()) {
                stopped = true;
                m_Iterator.setAborted(true);
            }
            if (m_Thread->wait(kStopPollMs))
                break;
        }
    }
    // A cancellation that came while waiting takes effect here.
    pthread_testcancel();
    if (m_Failure)
        std::rethrow_exception(m_Failure);
    if (stopped || !m_Complete)
        return false;
    dirs = std::move(m_Dirs);
    files = std::move(m_Files);
    m_Dirs.clear();
    m_Files.clear();
    m_Complete = false;
    return true;
}

QList<QPair<QString, QString>> CScanDiskListing::unreadableFolders() const
{
    QList<QPair<QString, QString>> folders;
    if (m_Thread && m_Thread->isRunning())
        return folders;
    for (const CDirIterator::TUnreadableFolder& folder : m_Iterator.unreadableFolders())
        folders.append({CPathOperations::makeSpaceRelativePath(m_SpaceRoot, folder.path, false, true), folder.reason});
    return folders;
}

void CScanDiskListing::run()
{
    m_Failure = catchForLater([this] {
        QList<QFileInfo> dirs;
        QList<QFileInfo> files;
        // The owner's stop request reaches the walk through the abort flag:
        // this thread is no worker of its own.
        if (!m_Iterator.dirIterate(dirs, files, true, false))
            return;
        // Nothing listed of the scan folder itself is no empty space.
        const QString scanFolder = QDir::cleanPath(m_Iterator.getRoot());
        for (const CDirIterator::TUnreadableFolder& folder : m_Iterator.unreadableFolders()) {
            if (folder.path == scanFolder)
                return;
        }
        bool ok = true;
        m_Dirs = CKLFileInfo::fromQFileInfoList(dirs, m_SpaceRoot, &ok, true, CKLFileInfo::eSortFSIDNamePath);
        dirs.clear();
        if (ok && !m_Iterator.isAborted())
            m_Files = CKLFileInfo::fromQFileInfoList(files, m_SpaceRoot, &ok, true, CKLFileInfo::eSortFSIDNamePath);
        m_Complete = ok && !m_Iterator.isAborted();
    });
}
