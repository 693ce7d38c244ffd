// CMessageBuilder: what each message needs before it is packed: the global
// ids of what its event creates and refers to, its blob in the archive, and
// whether the blob travels inside the package.
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"

#include <QFile>
#include <QFileInfo>

#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileMoved.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageMakeVersionCurrent.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserDataChangedRights.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionMetaCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBAPI.h"
#include "fsapi/CFSOperations.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The database's code for a change that matched no row.
constexpr int kUnexpectedRowsAffected = 202;

QString textUpToZero(const QByteArray& bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}
} // namespace

quint64 CMessageBuilder::kibOfBytes(qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    if (bytes < 1024)
        return 1;
    return quint64(bytes) / 1024;
}

bool CMessageBuilder::fitsInPackage(quint64 blobKiB, quint64 packageKiB, quint32 maxBlobKiB, quint32 maxPackageKiB)
{
    return blobKiB <= maxBlobKiB && packageKiB + blobKiB <= maxPackageKiB;
}

QString CMessageBuilder::lookUpFileID(quint32 localFileID, bool& ok)
{
    QByteArray id;
    ok = catchAndLog("getGlobalFileIDByID failed.", false,
                     [&] { return getDBAPI()->getGlobalFileIDByID(m_SpaceID, localFileID, id); });
    return ok ? textUpToZero(id) : QString();
}

QString CMessageBuilder::lookUpVersionID(quint32 localVersionID, bool& ok)
{
    QByteArray id;
    ok = catchAndLog("getGlobalVersionIDByID failed.", false,
                     [&] { return getDBAPI()->getGlobalVersionIDByID(m_SpaceID, localVersionID, id, false); });
    return ok ? textUpToZero(id) : QString();
}

bool CMessageBuilder::updateToGlobalIDinDB(AClientMessage* newMessage)
{
    if (!newMessage)
        return false;
    return catchAndLog("updateToGlobalIDinDB failed.", false, [&] {
        CDBAPI* db = getDBAPI();
        const QString ext = newMessage->getExtendedGlobalID();
        const QByteArray extBytes = ext.toLatin1();
        AEvent* event = newMessage->getRelatedEvent();
        auto* fileEvent = dynamic_cast<CEventsFile*>(event);
        const quint8 kind = newMessage->getClassType();
        bool answer = true;
        bool ok = false;
        // A blob named by an earlier, unfinished pass lies in the archive under
        // the id that pass gave its version.
        auto noteEarlierBlob = [&](quint32 localVersionID) {
            bool found = false;
            const QString earlier = lookUpVersionID(localVersionID, found);
            if (found && !earlier.isEmpty() && earlier != ext && CSafePathComponent::isSafe(earlier))
                m_EarlierBlobID = earlier;
        };
        switch (kind) {
        case CClientMessageFolderCreated::kClassType: {
            fileEvent->setFileId(ext);
            // A folder this device does not know by the id it sends would be
            // unknown to its own later events.
            if (!db->setFileGlobalID(fileEvent->getLocalID(), extBytes))
                return false;
            const QString parent = lookUpFileID(fileEvent->getParentLocalID(), ok);
            fileEvent->setParentId(parent);
            answer = ok;
            break;
        }
        case CClientMessageFolderDeleted::kClassType:
        case CClientMessageFolderRenamed::kClassType:
        case CClientMessageFolderMoved::kClassType:
        case CClientMessageFolderMovedAndRenamed::kClassType: {
            QList<quint32>* localIDs = nullptr;
            std::function<void(const QString&)> add;
            if (auto* deleted = dynamic_cast<CEventFolderDeleted*>(event)) {
                localIDs = &deleted->getLocalFileIDs();
                add = [deleted](const QString& id) { deleted->addGlobalFileId(id); };
            } else if (auto* renamed = dynamic_cast<CEventFolderRenamed*>(event)) {
                localIDs = &renamed->getLocalFileIDs();
                add = [renamed](const QString& id) { renamed->addGlobalFileID(id); };
            } else if (auto* moved = dynamic_cast<CEventFolderMoved*>(event)) {
                localIDs = &moved->getLocalFileIDs();
                add = [moved](const QString& id) { moved->addGlobalFileID(id); };
            }
            if (!localIDs)
                return false;
            QStringList globalIDs;
            for (quint32 localID : qAsConst(*localIDs)) {
                const QString id = lookUpFileID(localID, ok);
                if (!ok) {
                    KL_CRITICAL << "Failed to update to globalID";
                    return false;
                }
                globalIDs << id;
            }
            for (const QString& id : qAsConst(globalIDs))
                add(id);
            localIDs->clear();
            break;
        }
        case CClientMessageUserDataChangedRights::kClassType: {
            auto* rights = static_cast<CEventUserRightsChanged*>(event);
            QString userName, regServer, userGlobalID, spaceGlobalID;
            if (db->getUserInfoBySpaceIDAndUserID(m_SpaceID, rights->getTargetUserId(), userName, regServer,
                                                  userGlobalID, spaceGlobalID))
                rights->setGlobalTargetUserId(userGlobalID);
            break;
        }
        case CClientMessageVersionCreated::kClassType: {
            auto* version = static_cast<CEventVersionCreated*>(event);
            KL_THROW_ASSERT(newMessage->getRelatedEvent()->getFileInfo());
            const QString file = lookUpFileID(version->getRelatedFileLocalID(), ok);
            noteEarlierBlob(version->getLocalID());
            if (!db->setVersionGlobalID(version->getLocalID(), extBytes))
                return false;
            const QString previous = lookUpVersionID(version->getPrevVersionLocalID(), ok);
            if (!ok)
                return false;
            version->setPrevVersionId(previous);
            version->setFileGlobalID(file);
            version->setFileId(ext);
            const QString parent = lookUpFileID(version->getParentLocalID(), ok);
            if (!ok)
                KL_CRITICAL << "failed to get parentGlobID for version created";
            version->setParentId(parent);
            answer = ok;
            break;
        }
        case CClientMessageFirstFileCreated::kClassType: {
            auto* first = static_cast<CEventFirstFileCreated*>(event);
            noteEarlierBlob(first->getRelatedVersionLocalID());
            const bool fileWritten = db->setFileGlobalID(first->getLocalID(), extBytes);
            const bool versionWritten =
                fileWritten && db->setVersionGlobalID(first->getRelatedVersionLocalID(), extBytes);
            const QString parent = versionWritten ? lookUpFileID(first->getParentLocalID(), ok) : QString();
            if (!versionWritten || !ok) {
                KL_CRITICAL << "First file created failed";
                KL_CRITICAL << first->getLocalID() << ::quoted(ext);
                KL_CRITICAL << first->getRelatedVersionLocalID() << ::quoted(ext);
                KL_CRITICAL << m_SpaceID << first->getParentLocalID() << ::quoted(parent);
                return false;
            }
            first->setFileGlobalID(ext);
            first->setFileId(ext);
            first->setParentId(parent);
            break;
        }
        case CClientMessageVersionMetaCreated::kClassType: {
            const QString parent = lookUpFileID(fileEvent->getParentLocalID(), ok);
            if (ok)
                fileEvent->setParentId(parent);
            answer = ok;
            break;
        }
        case CClientMessageResolvingConflict::kClassType:
        case CClientMessageMakeVersionCurrent::kClassType:
            noteEarlierBlob(fileEvent->getLocalID());
            fileEvent->setFileId(ext);
            answer = db->setVersionGlobalID(fileEvent->getLocalID(), extBytes);
            break;
        case CClientMessageVersionConflictIgnored::kClassType: {
            auto* ignored = static_cast<CEventVersionConflictIgnored*>(event);
            for (quint32 localID : qAsConst(ignored->getConflictedVersionIDs())) {
                const QString id = lookUpVersionID(localID, ok);
                if (!ok) {
                    KL_CRITICAL << "Failed to getGlobalVersionIDByID";
                    continue;
                }
                ignored->addConflictedGlobalVersionID(id);
            }
            ignored->clearConflictedVersionIDs();
            break;
        }
        default:
            break;
        }
        if (kind == CClientMessageFileMoved::kClassType || kind == CClientMessageFileMovedAndRenamed::kClassType) {
            auto* moved = static_cast<CEventFileMoved*>(event);
            moved->setTargetParentFileId(lookUpFileID(moved->getTargetParentLocalID(), ok));
        } else if (kind == CClientMessageFolderMoved::kClassType
                   || kind == CClientMessageFolderMovedAndRenamed::kClassType) {
            auto* moved = static_cast<CEventFolderMoved*>(event);
            moved->setTargetParentFileId(lookUpFileID(moved->getTargetParentLocalID(), ok));
        }
        switch (kind) {
        case CClientMessageFileDeleted::kClassType:
        case CClientMessageFileRenamed::kClassType:
        case CClientMessageFileMoved::kClassType:
        case CClientMessageFileMovedAndRenamed::kClassType:
        case CClientMessageFolderDeleted::kClassType:
        case CClientMessageFolderRenamed::kClassType:
        case CClientMessageFolderMoved::kClassType:
        case CClientMessageFolderMovedAndRenamed::kClassType: {
            const QString id = lookUpFileID(fileEvent->getLocalID(), ok);
            if (ok)
                fileEvent->setFileId(id);
            break;
        }
        default:
            break;
        }
        return answer;
    });
}

bool CMessageBuilder::updateArchivedFlag(AClientMessage* newMessage)
{
    if (!newMessage)
        return false;
    // A failed mark must not count as archived: the pass retries the event.
    // A version that an earlier, unfinished pass marked already matches no
    // unmarked row, and is archived.
    bool alreadyArchived = false;
    const bool marked = catchAndLog("setArchived failed.", false, [&] {
        try {
            return getDBAPI()->setArchived(m_SpaceID, newMessage->getExtendedGlobalID().toLatin1(),
                                           newMessage->getRelatedEvent()->getFileInfo()->getArchiveSizeInBytes());
        } catch (CException* exception) {
            if (exception->getSecondaryErrorCode() != kUnexpectedRowsAffected)
                throw;
            delete exception;
            alreadyArchived = true;
            return true;
        }
    });
    if (alreadyArchived)
        KL_DEBUG << "version archived before:" << ::quoted(newMessage->getExtendedGlobalID());
    return marked;
}

bool CMessageBuilder::moveBlobToArchiv(AClientMessage* newMessage)
{
    const QString ext = newMessage->getExtendedGlobalID();
    const QString target = archivePath(ext);
    const quint8 kind = newMessage->getClassType();
    AEvent* event = newMessage->getRelatedEvent();
    CFSOperations* fs = getFSOperations();
    if (kind == CClientMessageResolvingConflict::kClassType || kind == CClientMessageMakeVersionCurrent::kClassType) {
        const QString cloned = kind == CClientMessageResolvingConflict::kClassType
                                   ? static_cast<CEventVersionCreatedResolvingConflict*>(event)->getClonedVersionId()
                                   : static_cast<CEventVersionMakeCurrent*>(event)->getClonedVersionId();
        if (!CSafePathComponent::isSafe(cloned)) {
            KL_CRITICAL << "cloned version id refused:" << ::quoted(cloned);
            return false;
        }
        const QString source = archivePath(cloned);
        if (!fs->copyFile(source, target, false, true, false)) {
            KL_CRITICAL << "failed to copy file:" << ::quoted(source) << " to " << ::quoted(target);
            return false;
        }
        return updateArchivedFlag(newMessage);
    }
    const quint32 versionID = event->getClassType() == CEventFirstFileCreated::kClassType
                                  ? static_cast<CEventFirstFileCreated*>(event)->getRelatedVersionLocalID()
                                  : static_cast<CEventsFile*>(event)->getLocalID();
    const QString staging = CArchiveManager::getSpacePreArchivPath(m_SpaceID, true, true) + QString::number(versionID);
    if (fs->fileExists(staging)) {
        if (!fs->moveFile(staging, target, false, false)) {
            KL_CRITICAL << "failed to copy file:" << ::quoted(staging) << " to " << ::quoted(target);
            return false;
        }
        const bool marked = updateArchivedFlag(newMessage);
        if (!marked)
            KL_CRITICAL << "failed to update ArchiveFlag:" << ::quoted(target) << "localID=" << versionID;
        return marked;
    }
    if (fs->fileExists(target)) {
        updateArchivedFlag(newMessage);
        return true;
    }
    // An earlier pass that was not recorded moved the blob already, under the
    // id it gave the version then.
    if (!m_EarlierBlobID.isEmpty()) {
        const QString earlier = archivePath(m_EarlierBlobID);
        if (fs->fileExists(earlier) && QFile::rename(earlier, target)) {
            KL_DEBUG << "blob of an earlier pass taken over:" << ::quoted(earlier) << ::quoted(target);
            return updateArchivedFlag(newMessage);
        }
    }
    KL_CRITICAL << "no blob in preachive" << versionID << "archive name:" << ::quoted(target)
                << "preArchivepath:" << ::quoted(staging) << "eventtype:" << kind;
    return false;
}

bool CMessageBuilder::isSmallBlob(AClientMessage* newMessage)
{
    AEvent* event = newMessage->getRelatedEvent();
    const QString ext = newMessage->getExtendedGlobalID();
    quint64 kib = quint64(qMax<qint64>(0, event->getFileInfo()->getArchiveSize()));
    if (kib == 0) {
        QFileInfo info;
        if (!CArchiveManager::blobExistsInArchive(m_SpaceID, ext.toLatin1(), info))
            KL_CRITICAL << ::quoted(info.absoluteFilePath()) << "not found ...";
        const qint64 bytes = info.exists() ? info.size() : 0;
        KL_DEBUG << "GlobalSpaceID:" << ::quoted(event->getGlobalSpaceID()) << "GlobalID:" << ::quoted(ext)
                 << "ArchiveSize:" << bytes;
        kib = kibOfBytes(bytes);
    }
    KL_DEBUG << "FileSize:" << kib;
    if (!fitsInPackage(kib, m_PackageKiB, m_MaxBlobKiB, m_MaxPackageKiB))
        return false;
    const quint8 kind = newMessage->getClassType();
    if (kind != CClientMessageVersionCreated::kClassType && kind != CClientMessageFirstFileCreated::kClassType
        && kind != CClientMessageResolvingConflict::kClassType
        && kind != CClientMessageMakeVersionCurrent::kClassType) {
        KL_CRITICAL << "not allowed messagetype in  blobsize proof";
        return false;
    }
    auto* fileEvent = static_cast<CEventsFile*>(event);
    const QString newId = ext + QLatin1Char('M');
    const quint32 versionID = kind == CClientMessageFirstFileCreated::kClassType
                                  ? static_cast<CEventFirstFileCreated*>(event)->getRelatedVersionLocalID()
                                  : fileEvent->getLocalID();
    const QString oldPath = archivePath(ext);
    const QString newPath = archivePath(newId);
    // The ids are written first and the file renamed last, each step undone
    // when a later one fails, so that event, database and archive keep one name.
    CDBAPI* db = getDBAPI();
    const bool first = kind == CClientMessageFirstFileCreated::kClassType;
    auto undoIDs = [&](bool fileWritten) {
        if (first) {
            static_cast<CEventFirstFileCreated*>(event)->setFileGlobalID(ext);
            if (fileWritten)
                catchAndLog("setFileGlobalID failed.", [&] { db->setFileGlobalID(fileEvent->getLocalID(), ext.toLatin1()); });
        }
        fileEvent->setFileId(ext);
    };
    bool fileWritten = false;
    if (first) {
        fileWritten = catchAndLog("setFileGlobalID failed.", false,
                                  [&] { return db->setFileGlobalID(fileEvent->getLocalID(), newId.toLatin1()); });
        if (!fileWritten) {
            undoIDs(false);
            return false;
        }
        static_cast<CEventFirstFileCreated*>(event)->setFileGlobalID(newId);
    }
    fileEvent->setFileId(newId);
    const bool versionWritten = catchAndLog("setVersionGlobalID failed.", false,
                                            [&] { return db->setVersionGlobalID(versionID, newId.toLatin1()); });
    if (!versionWritten) {
        undoIDs(fileWritten);
        return false;
    }
    if (!QFile::rename(oldPath, newPath)) {
        KL_CRITICAL << "Failed to rename in archiv" << ::quoted(oldPath) << "to" << ::quoted(newPath);
        catchAndLog("setVersionGlobalID failed.", [&] { db->setVersionGlobalID(versionID, ext.toLatin1()); });
        KL_CRITICAL << "Rollback filesys: " << ::quoted(newPath) << " to " << ::quoted(oldPath);
        undoIDs(fileWritten);
        return false;
    }
    m_PackageKiB += quint32(kib);
    newMessage->setExtendedGlobalId(newId);
    return true;
}

void CMessageBuilder::convertVersionLists(AClientMessage* newMessage)
{
    const quint8 kind = newMessage->getClassType();
    AEvent* event = newMessage->getRelatedEvent();
    bool ok = false;
    if (kind == CClientMessageMakeVersionCurrent::kClassType) {
        auto* current = static_cast<CEventVersionMakeCurrent*>(event);
        for (quint32 localID : qAsConst(current->getVersionIDs())) {
            const QString id = lookUpVersionID(localID, ok);
            if (ok)
                current->addGlobalVersionID(id);
            else
                KL_CRITICAL << "Failed to getGlobalVersionIDByID";
        }
        current->clearVersionIDs();
    } else if (kind == CClientMessageResolvingConflict::kClassType) {
        auto* resolving = static_cast<CEventVersionCreatedResolvingConflict*>(event);
        for (quint32 localID : qAsConst(resolving->getConflictedVersionIDs())) {
            const QString id = lookUpVersionID(localID, ok);
            if (ok)
                resolving->addConflictedGlobalVersionID(id);
            else
                KL_CRITICAL << "Failed to getGlobalVersionIDByID";
        }
        resolving->clearConflictedVersionIDs();
        for (quint32 localID : qAsConst(resolving->getParentVersionIDs())) {
            const QString id = lookUpVersionID(localID, ok);
            if (ok)
                resolving->addParentGlobalVersionID(id);
            else
                KL_CRITICAL << "Failed to getGlobalVersionIDByID";
        }
        resolving->clearParentVersionIDs();
    }
}
