#include "app/spaces/CSpaceDeleter.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CSpaceCookieFile.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiveManager/CArchiveManager.h"
#include "core/CWatchDogSpaceLocker.h"
#include "dbapi/CDBAPI.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "misc/CSafePathComponent.h"
#include "system/CFolderDecoration.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"

namespace
{
constexpr quint32 kSpaceDeleterModule = 512;
constexpr quint32 kAttributeFolder = 2;
constexpr quint32 kAttributeShortcut = 6;

QMutex s_QuestionsMutex;
CSpaceDeleter::TUserQuestions s_Questions;

bool askUser(CSpaceDeleter::EQuestion question, bool withoutGui)
{
    CSpaceDeleter::TUserQuestions questions;
    {
        QMutexLocker locker(&s_QuestionsMutex);
        questions = s_Questions;
    }
    if (!questions || !CIniFileSettings::instance()->getStartGUI())
        return withoutGui;
    return questions(question);
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}
} // namespace

void CSpaceDeleter::setUserQuestions(const TUserQuestions& questions)
{
    QMutexLocker locker(&s_QuestionsMutex);
    s_Questions = questions;
}

CSpaceDeleter::CSpaceDeleter()
    : QObject(nullptr)
{
}

CSpaceDeleter::~CSpaceDeleter()
{
    catchAndLog("cleanupResources", [&]() {
        resetDBConnection();
        delete m_FileOperations;
        m_FileOperations = nullptr;
    });
}

CDBAPI* CSpaceDeleter::getDBAPI()
{
    if (!m_DBAPI) {
        const CBasicThread* thread = CBasicThread::currentBasicThread();
        const QString name = thread ? thread->getThreadName() : QStringLiteral("MainThread");
        const int id = thread ? thread->getThreadID() : -1;
        m_DBAPI = new CDBAPI(QStringLiteral("%11_SpaceDeleter_%2").arg(name).arg(id), QString());
    }
    return m_DBAPI;
}

IFSOperations* CSpaceDeleter::getFileOperations()
{
    if (!m_FileOperations)
        m_FileOperations = new CFSOperations();
    return m_FileOperations;
}

void CSpaceDeleter::setFileOperations(IFSOperations* operations)
{
    delete m_FileOperations;
    m_FileOperations = operations;
}

void CSpaceDeleter::resetDBConnection()
{
    catchAndLog("resetDBConnection", [&]() {
        delete m_DBAPI;
        m_DBAPI = nullptr;
    });
}

void CSpaceDeleter::prepareDelete(quint32 spaceID, const QString& spaceName, const QString& globalSpaceID,
                                  const QString& spaceRootPath, bool deleteFolder, bool deleteArchive,
                                  bool deleteOnServer, bool deleteDBRows)
{
    m_SpaceID = spaceID;
    m_SpaceName = spaceName;
    m_GlobalSpaceID = globalSpaceID;
    m_SpaceRootPath = spaceRootPath;
    m_DeleteFolder = deleteFolder;
    m_DeleteArchive = deleteArchive;
    m_DeleteOnServer = deleteOnServer;
    m_DeleteDBRows = deleteDBRows;
    // A flag of an earlier run must not keep this space's meta folder when
    // this space has no cookie file.
    m_FolderUsedByOthers = false;
    m_StopRequested.storeRelease(0);
    m_StoppedAt = -1;
    resetDBConnection();
    checkCookieFile();
}

void CSpaceDeleter::requestStop()
{
    KL_DEBUG << "stop of the deletion requested for space" << m_SpaceID;
    m_StopRequested.storeRelease(1);
}

void CSpaceDeleter::checkCookieFile()
{
    QMutexLocker locker(&m_Mutex);
    catchAndLog("checkCookieFile", [&]() {
        QString root = m_SpaceRootPath;
        if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        const QString path = root + CGlobalData::getSpaceMetaFolderName() + CGlobalData::getSpaceCookieFileName();
        KL_DEBUG << quoted(path);
        if (m_SpaceRootPath.isEmpty() || !getFileOperations()->fileExists(path)) {
            KL_CRITICAL << "no cookie file found";
            return;
        }
        CSpaceCookieFile cookies(path);
        if (!cookies.loadFile()) {
            KL_CRITICAL << "failed to load cookie file";
            return;
        }
        KL_DEBUG << "space cookie loaded ...";
        quint32 key = 0;
        if (cookies.findCookieByGlobalSpaceID(m_GlobalSpaceID, key)) {
            KL_DEBUG << "cookie found with GlobalSpaceId - removing ...";
            cookies.removeCookie(key);
        }
        if (cookies.findCookieByGlobalDeviceID(CGlobalData::instance()->getGlobalDeviceID(), key)) {
            KL_DEBUG << "cookie found with globalDeviceID - removing ...";
            cookies.removeCookie(key);
        }
        if (cookies.getCookieCount() == 0) {
            KL_DEBUG << "no more cookies ...";
            m_FolderUsedByOthers = false;
            return;
        }
        KL_DEBUG << "more cookies ...";
        m_FolderUsedByOthers = true;
        if (m_DeleteFolder) {
            KL_DEBUG << "ask user ...";
            m_DeleteFolder = askUser(eAskDeleteFolder, false);
        }
        if (!m_DeleteFolder) {
            KL_DEBUG << "inform user ...";
            askUser(eInformFolderStays, true);
        }
        if (m_DeleteFolder)
            return;
        KL_DEBUG << "save cookie file ...";
        if (!cookies.saveFile()) {
            KL_CRITICAL << "failed to refresh space cookie";
        }
    });
}

bool CSpaceDeleter::beginStep(EStep step)
{
    if (isStopRequested()) {
        m_StoppedAt = step;
        return false;
    }
    emit progress(m_SpaceID, step, eStepCount);
    return true;
}

bool CSpaceDeleter::runFileSteps(bool& outcome)
{
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    QString globalID;
    QString rootPath;
    if (!spaces->getGlobalIDForSpace(m_SpaceID, globalID))
        globalID.clear();
    if (!spaces->getSpaceRootPathForSpace(m_SpaceID, rootPath))
        rootPath.clear();
    QString defaultFolder;
    CGlobalData::instance()->localSpaceDefaultFolder(defaultFolder);
    const bool insideDefault = !defaultFolder.isEmpty() && rootPath.startsWith(defaultFolder);
    const bool validRoot = isSpaceFolderPath(rootPath);
    if (!validRoot) {
        KL_CRITICAL << "no space folder to delete for space" << m_SpaceID << quoted(rootPath);
    }

    if (!beginStep(ePrearchive))
        return false;
    outcome = deleteSpaceInPrearchive(m_SpaceID);
    if (!beginStep(eTransferIn))
        return false;
    outcome = deleteSpaceInTransferIn(m_SpaceID);
    if (!beginStep(eTransferOut))
        return false;
    outcome = deleteSpaceInTransferOut(m_SpaceID);
    if (!beginStep(eSpaceIcon))
        return false;
    if (validRoot && !resetSpaceIcon(rootPath)) {
        KL_CRITICAL << "failed to reset icon for space:" << quoted(rootPath);
    }
    if (!beginStep(eSymbolicLink))
        return false;
    if (validRoot && !insideDefault)
        removeSpaceLink(rootPath);
    if (!beginStep(eSpaceFolder))
        return false;
    if (!validRoot) {
        // Nothing of the space folder is touched: a relative or empty root
        // would name a folder of some other place.
    } else if (m_DeleteFolder) {
        KL_DEBUG << "delete Space in FS";
        outcome = deleteSpaceInFS(rootPath);
    } else if (!m_FolderUsedByOthers) {
        outcome = deleteLocalXChangeFolder(rootPath);
    }
    if (!beginStep(eArchive))
        return false;
    if (m_DeleteArchive) {
        KL_DEBUG << "delete space from archive";
        const QString archiveFolder = archiveFolderOf(globalID);
        if (archiveFolder.isEmpty()) {
            KL_CRITICAL << "no archive folder of space" << m_SpaceID << "for the global id" << quoted(globalID)
                        << "- the archive is left as it is";
            outcome = false;
        } else {
            outcome = deleteSpaceInFS(archiveFolder);
        }
    }
    return true;
}

void CSpaceDeleter::deleteSpace()
{
    QMutexLocker locker(&m_Mutex);
    bool outcome = false;
    bool locked = false;
    CWatchDogSpaceLocker spaceLock(kSpaceDeleterModule, m_SpaceID, true, &locked);
    if (!locked) {
        KL_WARNING << "space" << m_SpaceID << "is not locked for its deletion";
    }

    bool completed = true;
    catchAndLog("deleteSpace", [&]() { completed = runFileSteps(outcome); });

    if (completed && !beginStep(eDatabase))
        completed = false;
    if (!completed) {
        KL_DEBUG << "deletion of space" << m_SpaceID << "stopped before step" << m_StoppedAt;
        emit stopped(m_SpaceID, m_SpaceName, m_StoppedAt);
        emit finished(m_SpaceID, 0, m_SpaceName, QString());
        return;
    }

    if (m_DeleteOnServer) {
        QString url;
        if (CExternalSpaceController::instance()->getSpaceURLForSpace(m_SpaceID, url)) {
            quint32 code = 4211;
            if (url.startsWith(QLatin1String("dav://")))
                code = 4711;
            else if (url.startsWith(QLatin1String("davs://")))
                code = 4712;
            emit finished(m_SpaceID, code, m_SpaceName, url);
            return;
        }
        KL_CRITICAL << "Could not get SpaceURL for Space " << m_SpaceName;
    }
    if (m_DeleteDBRows)
        catchAndLog("deleteSpace", [&]() { getDBAPI()->deleteSpace(m_SpaceID); });
    emit finished(m_SpaceID, outcome ? 1 : 0, m_SpaceName, QString());
}

bool CSpaceDeleter::isSpaceFolderPath(const QString& spaceRootPath)
{
    if (spaceRootPath.isEmpty() || !QDir::isAbsolutePath(spaceRootPath))
        return false;
    const QString clean = cleanAbsolute(spaceRootPath);
    if (clean == QLatin1String("/") || clean == cleanAbsolute(QDir::homePath()))
        return false;
    QString defaultFolder;
    CGlobalData::instance()->localSpaceDefaultFolder(defaultFolder);
    return defaultFolder.isEmpty() || clean != cleanAbsolute(defaultFolder);
}

QString CSpaceDeleter::archiveFolderOf(const QString& globalSpaceID)
{
    // An empty id would name the whole archive, a "/" or ".." a folder outside it.
    if (!CSafePathComponent::isSafe(globalSpaceID))
        return QString();
    const QString archive = CArchiveManager::getArchivPath(true, true);
    const QString folder = archive + globalSpaceID;
    if (!CSafePathComponent::isInside(archive, folder))
        return QString();
    return folder;
}

QString CSpaceDeleter::delayedDeleteTargetOf(const QString& spaceName)
{
    const QString component = CSafePathComponent::toPathComponent(spaceName);
    if (component.isEmpty())
        return QString();
    const QString toDelete = CArchiveManager::getToDeletePath(true, true);
    const QString target = toDelete + component + QLatin1Char('/');
    if (!CSafePathComponent::isInside(toDelete, target))
        return QString();
    return target;
}

bool CSpaceDeleter::resetSpaceIcon(const QString& spaceRootPath)
{
    CFolderDecoration decoration;
    return decoration.resetDecoration(spaceRootPath);
}

void CSpaceDeleter::removeSpaceLink(const QString& spaceRootPath)
{
    QString parent;
    QString name;
    QString root = spaceRootPath;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (!CPathOperations::splitPath(root, parent, name, false, false))
        return;
    KL_DEBUG << quoted(name);
    QString defaultFolder;
    if (!CGlobalData::instance()->localSpaceDefaultFolder(defaultFolder)) {
        KL_CRITICAL << "Could not find " << quoted(defaultFolder);
        return;
    }
    if (!name.isEmpty() && CSafePathComponent::toPathComponent(name) == name)
        deleteSymbolicLink(defaultFolder + name);
}

bool CSpaceDeleter::removeFolder(const char* operation, const QString& path, bool logPath, quint32 attributes)
{
    if (logPath) {
        KL_DEBUG << quoted(path);
    }
    bool result = false;
    const bool normal = catchAndLog(operation, [&]() {
        IFSOperations* operations = getFileOperations();
        if (!operations->directoryExists(path)) {
            KL_WARNING << "Directory:" << quoted(path) << "does not exist.";
            result = true;
            return;
        }
        if (attributes != 0 && !operations->removeAttributes(path, &attributes)) {
            KL_CRITICAL << "Error resetting fs attribute for folder shortcut" << quoted(path);
        }
        if (!operations->cleanDirectory(path, true)) {
            KL_CRITICAL << quoted(path) << "failed to clean !!!";
        }
        if (operations->deleteDirectory(path, true)) {
            result = true;
            return;
        }
        KL_CRITICAL << quoted(path) << "failed to delete !!!";
        result = moveDirForDelayedDelete(path);
    });
    if (!normal)
        result = moveDirForDelayedDelete(path);
    return result;
}

bool CSpaceDeleter::deleteSpaceInPrearchive(quint32 spaceID)
{
    return removeFolder("deleteSpaceInPrearchive", CArchiveManager::getSpacePreArchivPath(spaceID, true, true), true,
                        0);
}

bool CSpaceDeleter::deleteSpaceInTransferIn(quint32 spaceID)
{
    return removeFolder("deleteSpaceInTransferIn", CGlobalData::instance()->getTransferInFolder(spaceID, true), true,
                        0);
}

bool CSpaceDeleter::deleteSpaceInTransferOut(quint32 spaceID)
{
    return removeFolder("deleteSpaceInTransferOut", CGlobalData::instance()->getTransferOutFolder(spaceID, true),
                        true, 0);
}

bool CSpaceDeleter::deleteLocalXChangeFolder(const QString& spaceRootPath)
{
    if (!isSpaceFolderPath(spaceRootPath)) {
        KL_CRITICAL << "no meta folder of a space below" << quoted(spaceRootPath);
        return false;
    }
    const QString metaFolder =
        CPathOperations::buildPath(spaceRootPath, CGlobalData::getSpaceMetaFolderName(), QString(), false, false);
    return removeFolder("deleteLocalXChangheFolder", metaFolder, false, 0);
}

bool CSpaceDeleter::deleteSpaceInFS(const QString& path)
{
    return removeFolder("deleteSpaceInFS", path, false, kAttributeFolder);
}

bool CSpaceDeleter::deleteFolderShortcut(const QString& path)
{
    return removeFolder("deleteFolderShortcut", path, false, kAttributeShortcut);
}

bool CSpaceDeleter::deleteShellLink(const QString& path)
{
    return catchAndLog("deleteShellLink", [&]() {
        IFSOperations* operations = getFileOperations();
        if (operations->fileExists(path) && !operations->deleteFile(path, false)) {
            KL_CRITICAL << "Error deleting shortcut for space" << quoted(path);
        }
    });
}

bool CSpaceDeleter::deleteSpaceInDB(quint32 spaceID)
{
    KL_DEBUG << "deleteSpaceInDB" << spaceID;
    bool result = false;
    catchAndLog("deleteSpace", [&]() {
        result = getDBAPI()->deleteSpace(spaceID);
        if (result) {
            KL_DEBUG << "Space:" << spaceID << "deleted ...";
        } else {
            KL_DEBUG << "Space:" << spaceID << "failed to delete !!!";
        }
    });
    return result;
}

bool CSpaceDeleter::moveDirForDelayedDelete(const QString& path)
{
    bool result = false;
    catchAndLog("moveDirForDelayedDelete", [&]() {
        const QString target = delayedDeleteTargetOf(m_SpaceName);
        if (target.isEmpty()) {
            KL_CRITICAL << quoted(path) << "failed to move for delayed deletion !!!" << "- no folder for the name"
                        << quoted(m_SpaceName);
            return;
        }
        result = getFileOperations()->moveDirectory(path, target, false);
        if (!result) {
            KL_CRITICAL << quoted(path) << "failed to move for delayed deletion !!!";
        }
    });
    return result;
}

bool CSpaceDeleter::deleteSymbolicLink(const QString& path)
{
    return catchAndLog("deleteSymbolicLink", [&]() {
        IFSOperations* operations = getFileOperations();
        if (operations->fileExists(path) && operations->isSymbolicLink(path) && !operations->deleteFile(path, false)) {
            KL_CRITICAL << "Error deleting symbolic Link for space" << quoted(path);
        }
    });
}

void CSpaceDeleter::cleanUpFolderToDelete()
{
    catchAndLog("cleanupFolderToDelete", [&]() {
        const QString folder = CArchiveManager::getToDeletePath(true, true);
        IFSOperations* operations = getFileOperations();
        if (!operations->directoryExists(folder)) {
            KL_WARNING << "Directory:" << quoted(folder) << "does not exist.";
            return;
        }
        if (!operations->cleanDirectory(folder, true)) {
            KL_CRITICAL << "cleaning up" << quoted(folder) << "failed";
        }
    });
}
