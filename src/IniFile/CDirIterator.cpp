#include "IniFile/CDirIterator.h"

#include "fsFilter/CFSFilter.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"

CDirIterator::CDirIterator(const QString& root, QDirIterator::IteratorFlags flags, CFSFilter* filter,
                           const QString& basePath, int module)
    : CDirIterator(root, QStringList(), QDir::NoFilter, flags, filter, basePath, module)
{
}

CDirIterator::CDirIterator(const QString& root, QDir::Filters filters, QDirIterator::IteratorFlags flags,
                           CFSFilter* filter, const QString& basePath, int module)
    : CDirIterator(root, QStringList(), filters, flags, filter, basePath, module)
{
}

CDirIterator::CDirIterator(const QString& root, const QStringList& nameFilters, QDir::Filters filters,
                           QDirIterator::IteratorFlags flags, CFSFilter* filter, const QString& basePath, int module)
    : m_Root(root)
    , m_Filters(filters)
    , m_NameFilters(nameFilters)
    , m_IteratorFlags(flags)
    , m_Filter(filter)
    , m_FilterModule(module)
    , m_BasePath(basePath.isEmpty() ? root : basePath)
    , m_Aborted(false)
{
}

CDirIterator::CDirIterator(const QDir& dir, QDirIterator::IteratorFlags flags, CFSFilter* filter,
                           const QString& basePath, int module)
    : CDirIterator(CPathOperations::combineDirPath(dir.absolutePath(), QString(), false), dir.nameFilters(),
                   dir.filter(), flags, filter, basePath, module)
{
}

CDirIterator::~CDirIterator() = default;

bool CDirIterator::dirIterate(QList<QFileInfo>& dirs, QList<QFileInfo>& files, bool caching, bool checkThread)
{
    return walk(dirs, files, nullptr, caching, checkThread);
}

bool CDirIterator::dirIterate(QList<QFileInfo>& dirs, QList<QFileInfo>& files, qint64& totalSize, bool caching,
                              bool checkThread)
{
    return walk(dirs, files, &totalSize, caching, checkThread);
}

bool CDirIterator::readable(IFSOperations* fileSystem, const QString& path)
{
    QString reason;
    if (fileSystem->canListDirectory(path, reason))
        return true;
    QString folder = QDir::cleanPath(path);
    m_Unreadable.append({folder, reason});
    KL_WARNING << "folder cannot be read, nothing below it is listed:" << quoted(folder) << reason;
    return false;
}

bool CDirIterator::belowUnreadable(const QString& path) const
{
    for (const TUnreadableFolder& folder : m_Unreadable) {
        if (path.size() > folder.path.size() && path.startsWith(folder.path)
            && (folder.path.endsWith(QLatin1Char('/')) || path.at(folder.path.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}

bool CDirIterator::walk(QList<QFileInfo>& dirs, QList<QFileInfo>& files, qint64* totalSize, bool caching,
                        bool checkThread)
{
    dirs.clear();
    files.clear();
    m_Unreadable.clear();
    KL_DEBUG << "scanning" << QString(QLatin1Char('"') + m_Root + QLatin1Char('"'));

    std::unique_ptr<CFSOperations> ownFileSystem;
    IFSOperations* fileSystem = m_FileSystem;
    if (!fileSystem) {
        ownFileSystem.reset(new CFSOperations());
        fileSystem = ownFileSystem.get();
    }
    // The listing of a folder it cannot open is empty, not an error.
    if (!readable(fileSystem, m_Root))
        return true;
    const bool recursive = m_IteratorFlags.testFlag(QDirIterator::Subdirectories);

    QDir dir(m_Root);
    dir.setFilter(m_Filters);
    if (!m_NameFilters.isEmpty())
        dir.setNameFilters(m_NameFilters);
    QDirIterator iterator(dir, m_IteratorFlags);
    while (iterator.hasNext()) {
        iterator.next();
        const bool aborted = m_Aborted.load();
        const bool threadStopped = checkThread && !CBasicThread::isCurrentThreadRunning();
        if (aborted || threadStopped) {
            KL_DEBUG << "scanning aborted" << aborted << checkThread << threadStopped;
            return false;
        }
        QFileInfo info = iterator.fileInfo();
        // The iterator keeps its own reference: a change would copy the
        // entry's information.
        if (info.caching() != caching)
            info.setCaching(caching);
        // What the iterator could still read below a folder found unreadable
        // would only be a part of it.
        if (!m_Unreadable.isEmpty() && belowUnreadable(info.filePath()))
            continue;
        if (m_Filter) {
            qint32 type = 0;
            if (m_Filter->isExcludedInSpace(static_cast<quint32>(m_FilterModule), m_BasePath, info.path(),
                                            info.fileName(), info.isDir(), type))
                continue;
        }
        if (info.isDir()) {
            // The folder itself is there; only what it holds is unknown.
            if (recursive && (!info.isSymLink() || m_IteratorFlags.testFlag(QDirIterator::FollowSymlinks)))
                readable(fileSystem, info.filePath());
            dirs.append(info);
        } else {
            files.append(info);
            // The listing knows kinds, not sizes: a size costs a further
            // read of the entry, made only for a caller that wants the sum.
            if (totalSize)
                *totalSize += info.size();
        }
    }
    if (totalSize) {
        KL_DEBUG << "scanning complete. dirs" << dirs.size() << "files" << files.size() << "complete file size"
                 << *totalSize;
    } else {
        KL_DEBUG << "scanning complete. dirs" << dirs.size() << "files" << files.size();
    }
    return true;
}
