#include "archiveManager/CArchiveMover.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "archiveManager/CArchiveManager.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CPrivateFiles.h"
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

struct TFolderName
{
    quint32 type;
    QString name;
};

// The archive's folders in the order of the move.
QVector<TFolderName> folderNames()
{
    return {{CArchiveMover::eArchive, CArchiveManager::getArchivPath(false, false)},
            {CArchiveMover::ePreArchive, CArchiveManager::getPreArchivPath(false, false)},
            {CArchiveMover::eTempCompare, CArchiveManager::getTmpComparePath(false, false)},
            {CArchiveMover::eRestoredVersions, CArchiveManager::getRestoredVersionsPath(false, false)},
            {CArchiveMover::eToDelete, CArchiveManager::getToDeletePath(false, false)},
            {CArchiveMover::ePublish, CArchiveManager::getPublishPath(false, false)}};
}

// Until the data of a file and the entries of its folder are on the disk, a
// crash may leave only the name behind; the source must outlive neither.
bool syncToDisk(const QString& path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool synced = ::fsync(handle) == 0;
    ::close(handle);
    if (!synced)
        KL_CRITICAL << "failed to write to disk:" << quoted(path);
    return synced;
}

// What the start-up needs to finish or undo a move cut short: both base
// folders (as the settings record them) and every entry the target's archive
// folders held before the move, relative to the target; folders end with "/".
struct TJournal
{
    QString source;
    QString target;
    QSet<QString> present;
};

QStringList entriesBelow(const QString& base, const QString& name)
{
    QStringList entries;
    if (!QFileInfo(base + name).isDir())
        return entries;
    entries << name;
    QDirIterator walk(base + name, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        const QString relative = QDir(base).relativeFilePath(info.filePath());
        entries << (info.isDir() && !info.isSymLink() ? relative + QLatin1Char('/') : relative);
    }
    return entries;
}

bool writeJournal(const TJournal& journal)
{
    QJsonObject object;
    object.insert(QStringLiteral("source"), journal.source);
    object.insert(QStringLiteral("target"), journal.target);
    QStringList present = journal.present.values();
    present.sort();
    object.insert(QStringLiteral("present"), QJsonArray::fromStringList(present));
    QString errorText;
    if (!CPrivateFiles::writeFile(CArchiveMover::journalPath(), QJsonDocument(object).toJson(), &errorText)) {
        KL_CRITICAL << "failed to write the archive move journal:" << quoted(CArchiveMover::journalPath()) << errorText;
        return false;
    }
    return true;
}

bool readJournal(TJournal& journal)
{
    QFile file(CArchiveMover::journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll(), &error).object();
    journal.source = object.value(QStringLiteral("source")).toString();
    journal.target = object.value(QStringLiteral("target")).toString();
    for (const QJsonValue& entry : object.value(QStringLiteral("present")).toArray())
        journal.present.insert(entry.toString());
    return error.error == QJsonParseError::NoError && journal.source.endsWith(QLatin1Char('/'))
           && journal.target.endsWith(QLatin1Char('/'));
}

bool removeJournal()
{
    if (QFile::remove(CArchiveMover::journalPath()) || !QFileInfo::exists(CArchiveMover::journalPath()))
        return true;
    KL_CRITICAL << "failed to delete the archive move journal:" << quoted(CArchiveMover::journalPath());
    return false;
}

bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One file from one place to the other: renamed, else copied, written to the
// disk and only then deleted where it was.
bool relocate(IFSOperations& fs, const QString& from, const QString& to)
{
    bool done = false;
    catchAndLog(CFailureLog("relocate"), [&] {
        if (catchAndLog(CFailureLog("moveFile"), false, [&] { return fs.moveFile(from, to, true, false); })) {
            done = true;
            return;
        }
        const qint64 size = QFileInfo(from).size();
        done = fs.copyFile(from, to, true, false, false) && QFileInfo(to).size() == size && syncToDisk(to)
               && fs.deleteFile(from, false);
    });
    if (!done)
        KL_CRITICAL << "failed to move" << quoted(from) << "to" << quoted(to);
    return done;
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        if (!info.isDir() || info.isSymLink())
            files << info.filePath();
    }
    return files;
}

// The location was switched: every file belongs at the target.
bool finishMove(IFSOperations& fs, const TJournal& journal)
{
    bool whole = true;
    for (const TFolderName& folder : folderNames()) {
        const QString source = journal.source + folder.name;
        if (!QFileInfo(source).isDir())
            continue;
        const QStringList files = filesBelow(source);
        KL_WARNING << "finishing the interrupted archive move:" << files.size() << "files left in" << quoted(source);
        bool folderWhole = true;
        for (const QString& file : files) {
            const QString target = journal.target + folder.name + QDir(source).relativeFilePath(file);
            // A copy at the target was complete and on the disk before the
            // location was switched.
            const bool done = entryExists(target) ? catchAndLog(CFailureLog("finishMove"), false,
                                                                [&] { return fs.deleteFile(file, false); })
                                                  : relocate(fs, file, target);
            folderWhole = folderWhole && done;
        }
        if (folderWhole)
            catchAndLog(CFailureLog("finishMove"), [&] { fs.deleteDirectory(source, true); });
        whole = whole && folderWhole;
    }
    return whole;
}

// The location was not switched: every file the move brought to the target
// goes back; what the target held before stays.
bool undoMove(IFSOperations& fs, const TJournal& journal)
{
    bool whole = true;
    for (const TFolderName& folder : folderNames()) {
        const QString target = journal.target + folder.name;
        if (!QFileInfo(target).isDir())
            continue;
        const QStringList files = filesBelow(target);
        KL_WARNING << "undoing the interrupted archive move:" << files.size() << "files in" << quoted(target);
        for (const QString& file : files) {
            const QString relative = QDir(journal.target).relativeFilePath(file);
            if (journal.present.contains(relative))
                continue;
            const QString source = journal.source + relative;
            // Both there: the target's is a copy, the source never lost its own.
            const bool done = entryExists(source) ? catchAndLog(CFailureLog("undoMove"), false,
                                                                [&] { return fs.deleteFile(file, false); })
                                                  : relocate(fs, file, source);
            whole = whole && done;
        }
        // The folders the move made, deepest first, once they are empty.
        QStringList folders;
        for (const QString& entry : entriesBelow(journal.target, folder.name)) {
            if (entry.endsWith(QLatin1Char('/')) && !journal.present.contains(entry))
                folders << entry;
        }
        std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& entry : folders)
            QDir().rmdir(journal.target + entry);
    }
    return whole;
}
} // namespace

QString CArchiveMover::journalPath()
{
    return CGlobalData::instance()->getUserDataPath() + QStringLiteral("archiveMove.journal");
}

bool CArchiveMover::completeInterruptedMove(IFSOperations& fs)
{
    if (!QFileInfo::exists(journalPath()))
        return true;
    TJournal journal;
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (!readJournal(journal) || !settings) {
        KL_CRITICAL << "the journal of an interrupted archive move cannot be read; nothing is moved:"
                    << quoted(journalPath());
        return false;
    }
    const QString recorded = cleaned(settings->getDefaultArchivGroup()) + QLatin1Char('/');
    bool whole = false;
    if (recorded == journal.target) {
        whole = finishMove(fs, journal);
    } else if (recorded == journal.source) {
        whole = undoMove(fs, journal);
    } else {
        KL_CRITICAL << "an interrupted archive move from" << quoted(journal.source) << "to" << quoted(journal.target)
                    << "does not fit the archive's location" << quoted(recorded) << "; nothing is moved";
        return false;
    }
    if (!whole) {
        KL_CRITICAL << "the interrupted archive move could not be completed; it is tried again at the next start";
        return false;
    }
    KL_WARNING << "the interrupted archive move is complete; the archive is at" << quoted(recorded);
    return removeJournal();
}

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
    if (!transferAll(sourceBase, targetBase))
        return false;
    removeSources();
    return true;
}

bool CArchiveMover::transferAll(const QString& sourceBase, const QString& targetBase)
{
    KL_DEBUG << "processing moveArchive ..." << quoted(sourceBase) << quoted(targetBase);
    const QString reason = refusalReason(sourceBase, targetBase);
    if (!reason.isEmpty()) {
        KL_CRITICAL << "refusing to move the archive:" << reason << quoted(sourceBase) << quoted(targetBase);
        return false;
    }
    const QString source = cleaned(sourceBase) + QLatin1Char('/');
    const QString target = cleaned(targetBase) + QLatin1Char('/');

    m_Folders.clear();
    m_Done.clear();
    m_TargetFolders.clear();
    bool result = true;
    for (const TFolderName& entry : folderNames()) {
        const TFolder folder{entry.type, source + entry.name, target + entry.name,
                             QFileInfo(target + entry.name).isDir()};
        m_Folders.append(folder);
        if (!movePath(folder)) {
            KL_CRITICAL << "failed to move:" << quoted(entry.name);
            result = false;
            break;
        }
    }
    // Renamed entries live in their folders' data: those go to the disk too.
    for (int i = 0; result && i < m_TargetFolders.size(); ++i)
        result = syncToDisk(m_TargetFolders.at(i));
    m_LeftAtTarget = false;
    if (!result && !windBack()) {
        m_LeftAtTarget = true;
        KL_CRITICAL << "the archive could not be put back whole: files remain at" << quoted(target);
    }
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
    const QString sourceBase = CArchiveManager::getArchiveBasePath(false);
    const QString reason = refusalReason(sourceBase, targetBase);
    if (!reason.isEmpty()) {
        KL_CRITICAL << "refusing to move the archive:" << reason << quoted(sourceBase) << quoted(targetBase);
        return false;
    }
    TJournal journal{cleaned(sourceBase) + QLatin1Char('/'), cleaned(targetBase) + QLatin1Char('/'), {}};
    for (const TFolderName& folder : folderNames()) {
        for (const QString& entry : entriesBelow(journal.target, folder.name))
            journal.present.insert(entry);
    }
    if (!writeJournal(journal))
        return false;
    if (!transferAll(journal.source, journal.target)) {
        // A wind-back that left files at the target is completed at the next start.
        if (!m_LeftAtTarget)
            removeJournal();
        return false;
    }
    // The new location must be on the disk before the old copy goes: read
    // back from the file, not from the settings object.
    settings->setDefaultArchivGroup(journal.target);
    settings->sync();
    const QString file = settings->getFileName();
    const bool recorded = syncToDisk(file)
                          && QSettings(file, QSettings::IniFormat).value(QStringLiteral("paths/defaultArchivGroup")).toString()
                                 == journal.target;
    if (!recorded) {
        KL_CRITICAL << "the archive's new location could not be saved; the move is undone:" << quoted(file);
        settings->setDefaultArchivGroup(journal.source);
        settings->sync();
        if (windBack())
            removeJournal();
        else
            KL_CRITICAL << "the archive could not be put back whole: files remain at" << quoted(journal.target);
        return false;
    }
    removeSources();
    CArchiveManager::createArchiveFolders();
    removeJournal();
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
        m_TargetFolders << folder.target << QDir::cleanPath(folder.target + QStringLiteral("/.."));
        for (const QString& directory : directories) {
            const QString target = folder.target + sourceDir.relativeFilePath(directory);
            if (!m_FS.directoryExists(target))
                m_FS.createDirectory(target, {}, {}, {}, nullptr, true);
            m_TargetFolders << target;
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
        done = m_FS.copyFile(source, target, true, false, false) && QFileInfo(target).size() == size
               && syncToDisk(target);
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
    m_TargetFolders.clear();
    for (const TFolder& folder : m_Folders) {
        catchAndLog(CFailureLog("movePath"), [&] {
            if (m_FS.directoryExists(folder.source) && !m_FS.deleteDirectory(folder.source, true))
                KL_CRITICAL << "failed to delete dir" << quoted(folder.source);
        });
    }
}
