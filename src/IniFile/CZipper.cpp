#include "IniFile/CZipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr qint64 kCopyChunk = 0x400000;

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The entry name of a path below base; a path elsewhere keeps its full text.
QString entryName(const QString& path, const QString& base)
{
    return path.startsWith(base, Qt::CaseInsensitive) ? path.mid(base.size()) : path;
}

qint64 copyChunkSize(qint64 size)
{
    return qBound<qint64>(1, size, kCopyChunk);
}
} // namespace

CZipper::CZipper(QObject* parent)
    : QObject(parent)
    , m_Aborted(false)
    , m_DirIterator(QString(),
                    QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::NoSymLinks | QDir::AllEntries,
                    QDirIterator::Subdirectories, nullptr, QString(), 0)
{
}

CZipper::~CZipper() = default;

void CZipper::setAborted(bool aborted)
{
    QMutexLocker lock(&m_Mutex);
    m_Aborted = aborted;
    m_DirIterator.setAborted(aborted);
}

bool CZipper::isAborted() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Aborted || CBasicThread::isCurrentThreadTerminating() || CBasicThread::isCurrentThreadFinishing();
}

void CZipper::abort()
{
    QMutexLocker lock(&m_Mutex);
    m_Aborted = true;
}

bool CZipper::failZip(const QString& message, const QString& path, int code)
{
    KL_CRITICAL << message << quoted(path) << code;
    emit error(0);
    return false;
}

bool CZipper::zip(const QString& source, const QString& target, bool append)
{
    QString sourcePath = source;
    if (sourcePath == QLatin1String("/")) {
        emit error(0);
        return false;
    }
    if (sourcePath.endsWith(QLatin1Char('/')))
        sourcePath.chop(1);
    const QFileInfo sourceInfo(sourcePath);
    if (!sourceInfo.exists()) {
        emit error(0);
        return false;
    }
    if (isAborted()) {
        KL_CRITICAL << "aborting ...";
        resetAbort();
        return false;
    }

    QList<QFileInfo> dirs;
    QList<QFileInfo> files;
    if (sourceInfo.isDir()) {
        m_DirIterator.setRoot(sourcePath);
        m_DirIterator.dirIterate(dirs, files, false, true);
    } else {
        files.append(sourceInfo);
    }
    if (isAborted()) {
        KL_CRITICAL << "aborting ...";
        resetAbort();
        return false;
    }

    const QFileInfo targetInfo(target);
    if (append != targetInfo.exists() || targetInfo.isDir()) {
        emit error(0);
        return false;
    }
    const quint32 total = static_cast<quint32>(dirs.size() + files.size());
    const QString base =
        withSlash(sourceInfo.isDir() ? sourceInfo.absoluteFilePath() : sourceInfo.absolutePath());

    emit zipStarted();
    QuaZip archive(target);
    if (!archive.open(append ? QuaZip::mdAdd : QuaZip::mdCreate)) {
        return failZip(append ? QStringLiteral("failed to open zip target:") : QStringLiteral("failed to create zip target:"),
                       target, archive.getZipError());
    }

    quint32 index = 0;
    bool stopped = false;
    for (const QFileInfo& dir : qAsConst(dirs)) {
        if (isAborted()) {
            stopped = true;
            break;
        }
        ++index;
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName(dir.absoluteFilePath(), base) + QLatin1Char('/'))))
            return failZip(QStringLiteral("failed to create zip target:"), target, entry.getZipError());
        if (entry.getZipError() != ZIP_OK)
            return failZip(QStringLiteral("error zipping dir:"), dir.absoluteFilePath(), entry.getZipError());
        emit zipProgress(total, index, 0, dir.fileName());
        entry.close();
    }

    index = static_cast<quint32>(dirs.size());
    QByteArray buffer;
    for (const QFileInfo& file : qAsConst(files)) {
        if (stopped || isAborted()) {
            stopped = true;
            break;
        }
        ++index;
        const QString path = file.absoluteFilePath();
        if (!file.isFile()) {
            KL_WARNING << "skipping" << quoted(path) << ", not a file ...";
            continue;
        }
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly)) {
            KL_CRITICAL << "failed to open sourceFile:" << quoted(path);
            emit error(0);
            return false;
        }
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName(path, base), path), nullptr, 0, Z_DEFLATED,
                        Z_DEFAULT_COMPRESSION))
            return failZip(QStringLiteral("failed to create zip target:"), target, entry.getZipError());
        buffer.resize(static_cast<int>(copyChunkSize(input.size())));
        qint64 copied = 0;
        while (!input.atEnd() && !isAborted()) {
            const qint64 n = input.read(buffer.data(), buffer.size());
            if (n < 0) {
                KL_CRITICAL << "failed to read:" << quoted(path);
                emit error(0);
                return false;
            }
            if (entry.write(buffer.constData(), n) != n)
                break;
            copied += n;
        }
        if (entry.getZipError() != ZIP_OK)
            return failZip(QStringLiteral("error zipping file:"), path, entry.getZipError());
        emit zipProgress(total, index, copied, file.fileName());
        entry.close();
        if (entry.getZipError() != ZIP_OK)
            return failZip(QStringLiteral("error zipping file:"), path, entry.getZipError());
        input.close();
    }

    archive.close();
    // A stopped zip leaves a valid but shorter archive: never a success.
    const bool aborted = stopped || isAborted();
    if (aborted) {
        KL_CRITICAL << "aborting ...";
        resetAbort();
    }
    emit zipFinished();
    return !aborted && archive.getZipError() == ZIP_OK;
}

bool CZipper::unzip(const QString& archivePath, const QString& targetFolder)
{
    const QFileInfo archiveInfo(archivePath);
    if (!archiveInfo.exists() || archiveInfo.isDir()) {
        emit error(0);
        return false;
    }
    if (!QFileInfo::exists(targetFolder))
        QDir().mkpath(targetFolder);
    const QString base = withSlash(targetFolder);

    emit unzipStarted();
    QuaZip archive(archivePath);
    if (!archive.open(QuaZip::mdUnzip))
        return failZip(QStringLiteral("failed to create zip target:"), targetFolder, archive.getZipError());

    const quint32 count = static_cast<quint32>(archive.getEntriesCount());
    quint32 index = 1;
    bool stopped = false;
    QByteArray buffer;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile(), ++index) {
        if (isAborted()) {
            stopped = true;
            break;
        }
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::ReadOnly)) {
            KL_CRITICAL << "failed to open";
            emit error(0);
            return false;
        }
        const QString name = archive.getCurrentFileName();
        const QString path = base + name;
        const bool escapes = name.split(QLatin1Char('/')).contains(QStringLiteral("..")) ||
                             !CSafePathComponent::isInside(targetFolder, path);
        if (name.endsWith(QLatin1Char('/'))) {
            if (escapes || !QDir().mkpath(path.left(path.size() - 1))) {
                KL_CRITICAL << "failed to create target:" << quoted(path);
                emit error(0);
                return false;
            }
            emit unzipProgress(count, index, 0, name);
            entry.close();
            continue;
        }
        QFile output(path);
        if (escapes || !QDir().mkpath(QFileInfo(path).absolutePath()) ||
            !output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            KL_CRITICAL << "failed to create target:" << quoted(path);
            emit error(0);
            return false;
        }
        QuaZipFileInfo64 info;
        archive.getCurrentFileInfo(&info);
        buffer.resize(static_cast<int>(copyChunkSize(static_cast<qint64>(info.uncompressedSize))));
        qint64 written = 0;
        while (!entry.atEnd() && !isAborted()) {
            const qint64 n = entry.read(buffer.data(), buffer.size());
            if (n < 0) {
                KL_CRITICAL << "failed to read:" << quoted(name);
                emit error(0);
                return false;
            }
            if (output.write(buffer.constData(), n) != n) {
                KL_CRITICAL << "failed to create target:" << quoted(path);
                emit error(0);
                return false;
            }
            written += n;
        }
        if (entry.getZipError() != UNZ_OK)
            return failZip(QStringLiteral("error zipping file:"), path, entry.getZipError());
        emit unzipProgress(count, index, written, name);
        output.close();
        // Closing a completely read entry checks its CRC.
        const bool complete = entry.atEnd();
        entry.close();
        if (complete && entry.getZipError() != UNZ_OK)
            return failZip(QStringLiteral("error zipping file:"), path, entry.getZipError());
    }

    archive.close();
    const bool aborted = stopped || isAborted();
    if (aborted) {
        KL_CRITICAL << "aborting ...";
        resetAbort();
    }
    emit unzipFinished();
    return !aborted && archive.getZipError() == UNZ_OK;
}

bool CZipper::addZipJob(const QString& source, const QString& target)
{
    QMutexLocker lock(&m_JobMutex);
    const auto it = m_Jobs.constFind(source);
    if (it != m_Jobs.constEnd() && it.value() == target) {
        KL_CRITICAL << "job already exists:" << quoted(source) << quoted(target);
        return false;
    }
    m_Jobs.insert(source, target);
    return true;
}

bool CZipper::removeZipJob(const QString& source, const QString& target)
{
    QMutexLocker lock(&m_JobMutex);
    const auto it = m_Jobs.find(source);
    if (it == m_Jobs.end() || it.value() != target)
        return false;
    m_Jobs.erase(it);
    return true;
}

void CZipper::clearZipJobs()
{
    QMutexLocker lock(&m_JobMutex);
    m_Jobs.clear();
}

QMap<QString, QString> CZipper::getZipJobs() const
{
    QMutexLocker lock(&m_JobMutex);
    return m_Jobs;
}

void CZipper::processZipJobs()
{
    QMutexLocker lock(&m_JobMutex);
    emit jobsStarted();
    if (m_Jobs.isEmpty()) {
        KL_WARNING << "nothing to do ..";
        emit jobsFinished();
        return;
    }
    const QStringList sources = m_Jobs.keys();
    for (const QString& source : sources) {
        if (isAborted()) {
            resetAbort();
            KL_CRITICAL << "aborting ...";
            return;
        }
        const QString target = m_Jobs.value(source);
        if (!QFileInfo::exists(source)) {
            m_Jobs.remove(source);
            continue;
        }
        // A zipped job leaves the queue, or the next run would add the same
        // entries to its archive once more.
        if (zip(source, target, QFileInfo::exists(target)))
            m_Jobs.remove(source);
        else
            KL_CRITICAL << "failed to zip:" << quoted(source) << quoted(target);
    }
    emit jobsFinished();
}
