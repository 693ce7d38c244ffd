#include "archiveManager/CArchiveMover.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "archiveManager/CArchiveManager.h"
#include "IniFile/CIniFileSettings.h"
#include "fsapi/IFSOperations.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
bool isInsideOrEqual(const QString& inner, const QString& outer)
{
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}
} // namespace

CArchiveMover::CArchiveMover(IFSOperations& fs, QObject* parent)
    : QObject(parent)
    , m_FS(fs)
{
}

QString CArchiveMover::cleaned(const QString& path)
{
    // A link or "x/../" must not hide that both names are one folder.
    QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    QString result = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    if (!canonical.isEmpty())
        return result;
    // A target that does not exist yet: resolve its nearest existing parent.
    QString missing;
    QString existing = result;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        missing = QFileInfo(existing).fileName() + (missing.isEmpty() ? QString() : QLatin1Char('/') + missing);
        existing = QFileInfo(existing).path();
    }
    const QString parent = QFileInfo(existing).canonicalFilePath();
    if (parent.isEmpty())
        return result;
    return QDir::cleanPath(parent + QLatin1Char('/') + missing);
}

QString CArchiveMover::refusalReason(const QString& sourceBase, const QString& targetBase)
{
    if (sourceBase.trimmed().isEmpty() || targetBase.trimmed().isEmpty())
        return QStringLiteral("no source or no target folder given");
    const QString source = cleaned(sourceBase);
    const QString target = cleaned(targetBase);
    if (source == target)
        return QStringLiteral("the target is the archive's own folder");
    if (isInsideOrEqual(target, source))
        return QStringLiteral("the target lies inside the archive's folder");
    if (isInsideOrEqual(source, target))
        return QStringLiteral("the archive's folder lies inside the target");
    return QString();
}

bool CArchiveMover::moveArchive(const QString& sourceBase, const QString& targetBase)
{
    KL_DEBUG << "processing moveArchive ..." << quoted(sourceBase) << quoted(targetBase);
    const QString reason = refusalReason(sourceBase, targetBase);
    if (!reason.isEmpty()) {
        KL_CRITICAL << "refusing to move the archive:" << reason << quoted(sourceBase) << quoted(targetBase);
        return false;
    }
    const QString source = cleaned(sourceBase) + QLatin1Char('/');
    const QString target = cleaned(targetBase) + QLatin1Char('/');
    const struct
    {
        quint32 type;
        QString name;
    } order[] = {{eArchive, CArchiveManager::getArchivPath(false, false)},
                 {ePreArchive, CArchiveManager::getPreArchivPath(false, false)},
                 {eTempCompare, CArchiveManager::getTmpComparePath(false, false)},
                 {eRestoredVersions, CArchiveManager::getRestoredVersionsPath(false, false)},
                 {eToDelete, CArchiveManager::getToDeletePath(false, false)},
                 {ePublish, CArchiveManager::getPublishPath(false, false)}};

    m_Folders.clear();
    m_Done.clear();
    bool result = true;
    for (const auto& entry : order) {
        const TFolder folder{entry.type, source + entry.name, target + entry.name,
                             QFileInfo(target + entry.name).isDir()};
        m_Folders.append(folder);
        if (!movePath(folder)) {
            KL_CRITICAL << "failed to move:" << quoted(entry.name);
            result = false;
            break;
        }
    }
    if (result)
        removeSources();
    else if (!windBack())
        KL_CRITICAL << "the archive could not be put back whole: files remain at" << quoted(target);
    KL_DEBUG << "finished moveArchive ..." << result;
    return result;
}

bool CArchiveMover::moveArchiveTo(const QString& targetBase)
{
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (!settings) {
        KL_CRITICAL << "no settings: the archive's location cannot be recorded";
        return false;
    }
    if (!moveArchive(CArchiveManager::getArchiveBasePath(false), targetBase))
        return false;
    settings->setDefaultArchivGroup(cleaned(targetBase) + QLatin1Char('/'));
    CArchiveManager::createArchiveFolders();
    return true;
}

bool CArchiveMover::movePath(const TFolder& folder)
{
    KL_DEBUG << "processing movePath:" << quoted(folder.source);
    if (m_StopRequested)
        return false;
    emit scanArchiveStarted(folder.type);
    QStringList directories;
    QVector<QFileInfo> files;
    QDirIterator walk(folder.source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        if (m_StopRequested) {
            KL_CRITICAL << "dirIterate failed.";
            return false;
        }
        walk.next();
        const QFileInfo info = walk.fileInfo();
        if (info.isDir() && !info.isSymLink())
            directories.append(info.filePath());
        else
            files.append(info);
    }
    emit scanArchiveFinished(folder.type);
    emit moveArchiveStarted(folder.type, 0);

    const QDir sourceDir(folder.source);
    // Empty folders belong to the layout (one per space), so they are made at
    // the target; the files are moved one by one so that each stays whole in
    // one of the two places whatever happens.
    const bool ok = catchAndLog(CFailureLog("movePath"), [&] {
        if (!m_FS.directoryExists(folder.target))
            m_FS.createDirectory(folder.target, {}, {}, {}, nullptr, true);
        for (const QString& directory : directories) {
            const QString target = folder.target + sourceDir.relativeFilePath(directory);
            if (!m_FS.directoryExists(target))
                m_FS.createDirectory(target, {}, {}, {}, nullptr, true);
        }
    });
    if (!ok) {
        KL_CRITICAL << "failed to create dir" << quoted(folder.target);
        return false;
    }

    qint64 bytes = 0;
    const quint32 count = quint32(files.size());
    for (int i = 0; i < files.size(); ++i) {
        if (m_StopRequested)
            return false;
        const QString source = files.at(i).filePath();
        const QString target = folder.target + sourceDir.relativeFilePath(source);
        KL_DEBUG << quoted(source) << quoted(target);
        bool renamed = false;
        if (!transferFile(source, target, files.at(i).size(), renamed))
            return false;
        m_Done.append({source, target, renamed});
        bytes += files.at(i).size();
        emit moveArchiveProgress(folder.type, count, quint32(i + 1), bytes);
    }
    emit moveArchiveFinished(folder.type, bytes);
    KL_DEBUG << "finished movePath:" << quoted(folder.source);
    return true;
}

bool CArchiveMover::transferFile(const QString& source, const QString& target, qint64 size, bool& renamed)
{
    bool done = false;
    bool copying = false;
    catchAndLog(CFailureLog("movePath"), [&] {
        // A file already at the target is another file of that name: it is
        // neither overwritten nor taken for the source's copy.
        if (m_FS.fileExists(target)) {
            KL_CRITICAL << "target exists already:" << quoted(target);
            return;
        }
        // Another file system refuses the rename; the copy below runs then.
        renamed = catchAndLog(CFailureLog("moveFile"), false, [&] { return m_FS.moveFile(source, target, true, false); });
        if (renamed) {
            done = true;
            return;
        }
        copying = true;
        done = m_FS.copyFile(source, target, true, false, false) && QFileInfo(target).size() == size;
        if (!done)
            KL_CRITICAL << "failed to copy blob" << quoted(source) << quoted(target);
    });
    if (copying && !done) {
        // A half-written copy must not remain beside the source it came from.
        catchAndLog(CFailureLog("movePath"), [&] {
            if (QFileInfo(target).exists() && QFileInfo(source).exists())
                m_FS.deleteFile(target, false);
        });
    }
    return done;
}

bool CArchiveMover::windBack()
{
    bool whole = true;
    for (int i = m_Done.size() - 1; i >= 0; --i) {
        const TDoneFile& file = m_Done.at(i);
        bool back = false;
        catchAndLog(CFailureLog("movePath"), [&] {
            if (file.renamed)
                back = m_FS.moveFile(file.target, file.source, true, false)
                       || (m_FS.copyFile(file.target, file.source, true, false, false) && m_FS.deleteFile(file.target, false));
            else
                back = m_FS.deleteFile(file.target, false);
        });
        if (!back) {
            KL_CRITICAL << "failed to put back blob" << quoted(file.target) << quoted(file.source);
            whole = false;
        }
    }
    m_Done.clear();
    if (!whole)
        return false;
    // Only folders this move made, and only now that they hold none of the
    // archive's files, are removed again.
    for (const TFolder& folder : m_Folders) {
        if (!folder.targetExisted)
            catchAndLog(CFailureLog("movePath"), [&] {
                if (m_FS.directoryExists(folder.target))
                    m_FS.deleteDirectory(folder.target, true);
            });
    }
    return true;
}

void CArchiveMover::removeSources()
{
    m_Done.clear();
    for (const TFolder& folder : m_Folders) {
        catchAndLog(CFailureLog("movePath"), [&] {
            if (m_FS.directoryExists(folder.source) && !m_FS.deleteDirectory(folder.source, true))
                KL_CRITICAL << "failed to delete dir" << quoted(folder.source);
        });
    }
}
