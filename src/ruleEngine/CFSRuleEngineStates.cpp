// How the rules' conclusions become archive jobs: the state of each "file" and
// "dir" fact gives zero, one or two jobs, and a directory moved into a space
// is read in as a creation of itself and of everything it holds.

#include "ruleEngine/CFSRuleEngine.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "IniFile/CDirIterator.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFSLayerOperations.h"
#include "fsFilter/CFSFilter.h"
#include "misc/CSafePathComponent.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "watcher/CFSLayerFilters.h"
#include "watcher/CFSLayerPaths.h"
#include "watcher/CFSNotificationCheck.h"

namespace
{
constexpr quint32 kCreator = CModuleTypes::eRuleEngine;

enum TStateBits : unsigned int
{
    eCreated = 1,
    eCreatedMoved = 2,
    eModified = 4,
    eRemoved = 8,
    eRenamed = 16,
    eMoved = 32
};

quint64 combinedID(long long high, long long low)
{
    const quint64 low64 = quint64(low);
    return (low64 & 0xFFFFFFFFull) | (((quint64(high) & 0xFFFFFFFFull) | (low64 >> 32)) << 32);
}

QString utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The values both handlers read before they look at the state.
struct TStateValues
{
    quint32 space = 0;
    quint64 fsID = 0;
    quint64 newFsID = 0;
    QString path;
    QString name;
    QString newPath;
    QString newName;
};

TStateValues readValues(const FactState& state, bool directory)
{
    TStateValues values;
    values.space = state.spaceID;
    values.fsID = combinedID(state.fsIDh, state.fsIDl);
    values.newFsID = combinedID(state.newFsIDh, state.newFsIDl);
    if (!directory) {
        values.path = utf8(state.path);
        values.name = utf8(state.name);
        values.newPath = utf8(state.newPath);
        values.newName = utf8(state.newName);
        return values;
    }
    // A directory's texts are its whole paths: folder and name come from them.
    if (state.path)
        CFSLayerPaths::splitPath(utf8(state.path), values.path, values.name, false, true);
    if (state.newPath)
        CFSLayerPaths::splitPath(utf8(state.newPath), values.newPath, values.newName, false, true);
    return values;
}

QDateTime nowUTC()
{
    return QDateTime::currentDateTime().toUTC();
}

void logValues(const TStateValues& values, const char* idLabel, const char* newIDLabel)
{
    KL_DEBUG << "path:" << quoted(values.path);
    KL_DEBUG << "name:" << quoted(values.name);
    KL_DEBUG << "newPath:" << quoted(values.newPath);
    KL_DEBUG << "newName:" << quoted(values.newName);
    KL_DEBUG << idLabel << values.fsID;
    KL_DEBUG << newIDLabel << values.newFsID;
}
} // namespace

void CFSRuleEngine::factStateCallback(FactState* state)
{
    KL_DEBUG;
    CFSRuleEngine* engine = CSingleton<CFSRuleEngine>::instance();
    if (!state) {
        KL_CRITICAL << "received invalid fact state pointer ...";
        return;
    }
    if (state->isDir != 0)
        processDirState(engine, state);
    else
        processFileState(engine, state);
}

void CFSRuleEngine::factStateCallback(SpaceToSpaceState* /*state*/)
{
    KL_CRITICAL << "space to space move detected ...";
}

void CFSRuleEngine::processDirState(CFSRuleEngine* engine, FactState* state)
{
    const TStateValues v = readValues(*state, true);
    logValues(v, "fsID:", "newFSID:");
    auto created = [&] {
        return CArchiveJob::createDirectoryJob(v.space, v.newFsID, kCreator, v.newPath, v.newName, nowUTC());
    };
    auto createdMoved = [&] {
        return CArchiveJob::createCreateMovedDirectoryJob(v.space, v.newFsID, kCreator, v.newPath, v.newName,
                                                          nowUTC());
    };
    auto deletedAt = [&](const QString& path, const QString& name) {
        return CArchiveJob::createDeleteDirectoryJob(v.space, v.fsID, kCreator, path, name, nowUTC());
    };
    auto renamed = [&] {
        return CArchiveJob::createRenameDirectoryJob(v.space, v.fsID, kCreator, v.path, v.name, v.newName);
    };
    auto moved = [&] {
        return CArchiveJob::createMoveDirectoryJob(v.space, v.fsID, kCreator, v.path, v.newPath, v.name);
    };
    auto movedAndRenamed = [&] {
        return CArchiveJob::createMoveAndRenameDirectoryJob(v.space, v.fsID, kCreator, v.path, v.newPath, v.name,
                                                            v.newName);
    };

    switch (state->state) {
    case eCreated:
    case eCreated | eRenamed:
    case eCreated | eMoved:
        engine->m_CreatedDirectoryJobs.append(created());
        break;
    case eCreatedMoved:
        engine->m_MovedInDirectoryJobs.append(createdMoved());
        break;
    case eCreatedMoved | eRenamed:
    case eCreatedMoved | eMoved:
        engine->m_CreatedDirectoryJobs.append(createdMoved());
        break;
    case eRemoved:
        engine->m_DeletedDirectoryJobs.append(deletedAt(v.path, v.name));
        break;
    case eCreated | eRemoved:
        engine->m_DeletedDirectoryJobs.append(deletedAt(v.newPath, v.newName));
        engine->m_CreatedDirectoryJobs.append(created());
        break;
    case eCreatedMoved | eRemoved:
        engine->m_DeletedDirectoryJobs.append(deletedAt(v.newPath, v.newName));
        engine->m_CreatedDirectoryJobs.append(createdMoved());
        break;
    case eRenamed:
        engine->m_RenamedDirectoryJobs.append(renamed());
        break;
    case eRemoved | eRenamed:
        engine->m_RenamedDirectoryJobs.append(renamed());
        engine->m_DeletedDirectoryJobs.append(deletedAt(v.newPath, v.newName));
        break;
    case eMoved:
        engine->m_MovedDirectoryJobs.append(moved());
        break;
    case eRemoved | eMoved:
        engine->m_MovedDirectoryJobs.append(moved());
        engine->m_DeletedDirectoryJobs.append(deletedAt(v.newPath, v.newName));
        break;
    case eRenamed | eMoved:
        engine->m_MovedAndRenamedDirectoryJobs.append(movedAndRenamed());
        break;
    case eRemoved | eRenamed | eMoved:
        engine->m_MovedAndRenamedDirectoryJobs.append(movedAndRenamed());
        engine->m_DeletedDirectoryJobs.append(deletedAt(v.newPath, v.newName));
        break;
    case eCreated | eRemoved | eRenamed:
        KL_DEBUG << "received nop state: _STATE_CREATED_RENAMED_REMOVED";
        break;
    case eCreatedMoved | eRemoved | eRenamed:
        KL_DEBUG << "received nop state: _STATE_CREATEDMOVED_RENAMED_REMOVED";
        break;
    case eCreated | eRemoved | eMoved:
        KL_DEBUG << "received nop state: _STATE_CREATED_MOVED_REMOVED";
        break;
    case eCreatedMoved | eRemoved | eMoved:
        KL_DEBUG << "received nop state: _STATE_CREATEDMOVED_MOVED_REMOVED";
        break;
    case eCreated | eRemoved | eRenamed | eMoved:
        KL_DEBUG << "received nop state: _STATE_CREATED_RENAMED_MOVED_REMOVED";
        break;
    case eCreatedMoved | eRemoved | eRenamed | eMoved:
        KL_DEBUG << "received nop state: _STATE_CREATEDMOVED_RENAMED_MOVED_REMOVED";
        break;
    case eModified:
        KL_CRITICAL << "invalid directory state: _STATE_MODIFIED";
        break;
    case eModified | eRenamed:
        KL_CRITICAL << "invalid directory state: _STATE_MODIFIED_RENAMED";
        break;
    case eModified | eMoved:
        KL_CRITICAL << "invalid directory state: _STATE_MODIFIED_MOVED";
        break;
    case eModified | eRenamed | eMoved:
        KL_CRITICAL << "invalid directory state: _STATE_RENAMED_MOVED_MODIFIED";
        break;
    default:
        KL_CRITICAL << "unknown state ..." << state->state;
        break;
    }
}

void CFSRuleEngine::processFileState(CFSRuleEngine* engine, FactState* state)
{
    const TStateValues v = readValues(*state, false);
    logValues(v, "fsid:", "newFsid:");
    auto created = [&] {
        return CArchiveJob::createFileJob(v.space, v.newFsID, kCreator, v.newPath, v.newName, nowUTC(), -1);
    };
    auto modifiedAt = [&](const QString& path, const QString& name) {
        return CArchiveJob::createModifyFileJob(v.space, v.fsID, kCreator, path, name, v.newFsID, -1, nowUTC());
    };
    auto deletedAt = [&](const QString& path, const QString& name) {
        return CArchiveJob::createDeleteFileJob(v.space, v.fsID, kCreator, path, name, nowUTC());
    };
    auto renamed = [&] {
        return CArchiveJob::createRenameFileJob(v.space, v.fsID, kCreator, v.path, v.name, v.newName);
    };
    auto moved = [&] {
        return CArchiveJob::createMoveFileJob(v.space, v.fsID, kCreator, v.path, v.newPath, v.newName);
    };
    auto movedAndRenamed = [&] {
        return CArchiveJob::createMoveAndRenameFileJob(v.space, v.fsID, kCreator, v.path, v.newPath, v.name,
                                                       v.newName);
    };

    switch (state->state) {
    case eCreated:
        engine->m_CreatedFileJobs.append(created());
        break;
    case eModified:
        engine->m_ModifiedFileJobs.append(modifiedAt(v.newPath, v.newName));
        break;
    case eRemoved:
        engine->m_DeletedFileJobs.append(deletedAt(v.path, v.name));
        break;
    case eCreated | eRemoved:
        engine->m_DeletedFileJobs.append(deletedAt(v.newPath, v.newName));
        engine->m_CreatedFileJobs.append(created());
        break;
    case eRenamed:
        engine->m_RenamedFileJobs.append(renamed());
        break;
    case eModified | eRenamed:
        engine->m_RenamedFileJobs.append(renamed());
        engine->m_ModifiedFileJobs.append(modifiedAt(v.path, v.newName));
        break;
    case eMoved:
        engine->m_MovedFileJobs.append(moved());
        break;
    case eModified | eMoved:
        engine->m_MovedFileJobs.append(moved());
        engine->m_ModifiedFileJobs.append(modifiedAt(v.newPath, v.newName));
        break;
    case eRenamed | eMoved:
        engine->m_MovedAndRenamedFileJobs.append(movedAndRenamed());
        break;
    case eModified | eRenamed | eMoved:
        engine->m_MovedAndRenamedFileJobs.append(movedAndRenamed());
        engine->m_ModifiedFileJobs.append(modifiedAt(v.newPath, v.newName));
        break;
    case eCreatedMoved:
        KL_CRITICAL << "unsupported file state: _STATE_CREATEDMOVED";
        break;
    case eCreatedMoved | eRemoved:
        KL_CRITICAL << "unsupported file state: _STATE_REMOVED_CREATEDMOVED";
        break;
    case eCreated | eRenamed:
        KL_CRITICAL << "invalid file state: _STATE_CREATED_RENAMED";
        break;
    case eCreatedMoved | eRenamed:
        KL_CRITICAL << "invalid file state: _STATE_CREATEDMOVED_RENAMED";
        break;
    case eRemoved | eRenamed:
        KL_CRITICAL << "invalid file state: _STATE_RENAMED_REMOVED";
        break;
    case eCreated | eRemoved | eRenamed:
        KL_CRITICAL << "invalid file state: _STATE_CREATED_RENAMED_REMOVED";
        break;
    case eCreated | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_CREATED_MOVED";
        break;
    case eCreatedMoved | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_CREATEDMOVED_MOVED";
        break;
    case eRemoved | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_MOVED_REMOVED";
        break;
    case eCreated | eRemoved | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_CREATED_MOVED_REMOVED";
        break;
    case eCreatedMoved | eRemoved | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_CREATEDMOVED_MOVED_REMOVED";
        break;
    case eRemoved | eRenamed | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_RENAMED_MOVED_REMOVED";
        break;
    case eCreated | eRemoved | eRenamed | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_CREATED_RENAMED_MOVED_REMOVED";
        break;
    case eCreatedMoved | eRemoved | eRenamed | eMoved:
        KL_CRITICAL << "invalid file state: _STATE_CREATEDMOVED_RENAMED_MOVED_REMOVED";
        break;
    default:
        KL_CRITICAL << "unknown state ..." << state->state;
        break;
    }
}

// ---- Directories moved into a space ---------------------------------------------

void CFSRuleEngine::scanMovedInDirectory(CFSRuleEngine* engine)
{
    while (!engine->m_MovedInDirectoryJobs.isEmpty()) {
        CArchiveJob* movedIn = engine->m_MovedInDirectoryJobs.takeFirst();
        bool keepGoing = true;
        const bool completed = catchAndLog(CFailureLog("scanMovedInDirectory").describedBelow().withUnmarkedUnknown(),
                                           [&] { keepGoing = engine->scanOneMovedInDirectory(movedIn); });
        IGuardedEmit::releaseConnection(movedIn);
        if (!completed || !keepGoing)
            return;
    }
}

bool CFSRuleEngine::scanOneMovedInDirectory(CArchiveJob* movedIn)
{
    const quint32 space = movedIn->getSpaceID();
    QString spacePath;
    CExternalSpaceController::instance()->getSpaceRootPathForSpace(space, spacePath);
    // Without the space's own folder the walk would start elsewhere: the
    // directory goes on as moved in, for the archiver to read it in.
    if (spacePath.isEmpty()) {
        KL_CRITICAL << "no root folder for space" << space << "- moved-in directory not scanned:"
                    << quoted(movedIn->getTargetPath() + movedIn->getTargetName());
        m_CreatedDirectoryJobs.append(movedIn->clone());
        return true;
    }
    const QString root = CPathOperations::combineDirPath(spacePath, movedIn->getTargetPath(), false) +
                         movedIn->getTargetName();
    KL_DEBUG << quoted(root);
    if (!CFSNotificationCheck::isSpacePath(movedIn->getTargetPath()) ||
        !CFSNotificationCheck::isEntryName(movedIn->getTargetName()) || !CSafePathComponent::isInside(spacePath, root)) {
        KL_CRITICAL << "moved-in directory outside its space, not scanned:" << quoted(root);
        return true;
    }

    CFSFilter* filter = CFSLayerFilters::getSpaceFilter(space);
    CDirIterator walk(root,
                      QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories, filter, spacePath, CFSFilter::eScanner);
    QList<QFileInfo> directories;
    QList<QFileInfo> files;
    walk.dirIterate(directories, files, false, true);

    CFSLayerOperations operations;
    auto addFound = [&](const QList<QFileInfo>& entries, QList<CArchiveJob*>& jobs, bool directory) {
        for (const QFileInfo& entry : entries) {
            const QString folder = CFSLayerPaths::makeSpaceRelativePath(spacePath, entry.path(), false, true);
            const QString name = entry.fileName();
            bool known = false;
            for (const CArchiveJob* job : qAsConst(jobs)) {
                if (job->getTargetPath() == folder && job->getTargetName() == name) {
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            // The birth time is not kept here: the last change of the entry's
            // metadata stands for its creation.
            const QDateTime created = entry.metadataChangeTime().toUTC();
            // An entry that vanished since the walk still gets its job, with id 0.
            quint64 fsID = 0;
            operations.getFSID(entry.path() + QLatin1Char('/') + name, fsID);
            CArchiveJob* job = directory
                                   ? CArchiveJob::createDirectoryJob(space, fsID, kCreator, folder, name, created)
                                   : CArchiveJob::createFileJob(space, fsID, kCreator, folder, name, created, -1);
            KL_DEBUG << quoted(job->toString());
            jobs.append(job);
        }
    };
    addFound(directories, m_CreatedDirectoryJobs, true);
    addFound(files, m_CreatedFileJobs, false);

    CArchiveJob* own = CArchiveJob::createDirectoryJob(space, movedIn->getTargetFSID(), kCreator,
                                                       movedIn->getTargetPath(), movedIn->getTargetName(),
                                                       movedIn->getCreated());
    KL_DEBUG << quoted(own->toString());
    m_CreatedDirectoryJobs.prepend(own);
    return true;
}
