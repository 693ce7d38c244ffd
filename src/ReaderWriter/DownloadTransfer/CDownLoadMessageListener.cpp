#include "ReaderWriter/DownloadTransfer/CDownLoadMessageListener.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSaveFile>

#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/DownloadTransfer/CMessagePackageReader.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUploadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CDBTransferInInfo.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"
#include "threading/logging/quoted.h"
#include "dbapi/latin1Text.h"

namespace
{
constexpr quint32 kEventWaiting = 1;
constexpr quint32 kFlagsNone = 0;
constexpr quint32 kFlagsJoining = 2;
constexpr int kRowTaken = 3;
constexpr int kRowKept = 5;

// How every frame of the listener logs a failure.
CFailureLog listenerFailure(const char* operation)
{
    return CFailureLog(operation).describedAfterBreak();
}
} // namespace

CDownLoadMessageListener::CDownLoadMessageListener()
    : QObject(nullptr)
    , m_PackageConverter(new CBlobConverter(CBlobConverter::kStandardChunkSize,
                                            CCompressionSettings::standardSettings(), CEncryptionSettings(),
                                            CHasher::eMD5))
{
    qRegisterMetaType<CRightMap::ERightFlags>("CRightMap::ERightFlags");
}

CDownLoadMessageListener::~CDownLoadMessageListener()
{
    onTermination();
}

QSet<quint32> CDownLoadMessageListener::getExcludeList() const
{
    return m_ExcludeList;
}

CDBSpaceModelAPI* CDownLoadMessageListener::getDBSpaceModelAPI()
{
    if (!m_DBSpaceModelAPI)
        m_DBSpaceModelAPI = new CDBSpaceModelAPI(QStringLiteral("DownLoadMessageListener"));
    return m_DBSpaceModelAPI;
}

void CDownLoadMessageListener::addToExcludeList(quint32 spaceID)
{
    m_ExcludeList.insert(spaceID);
    emit fatalParserVersion(spaceID);
}

// ---- the message-file road ---------------------------------------------------------------------------

void CDownLoadMessageListener::onNewMessageFile(quint32 rowID, quint32 spaceID, QString fileName, bool restore)
{
    QMutexLocker locker(&m_Mutex);
    const bool handled = catchAndLog(listenerFailure("onNewMessageFile failed."), [&] {
        const bool excluded = m_ExcludeList.contains(spaceID);
        if (excluded) {
            KL_DEBUG << "isInIgnoreList SpaceID:" << spaceID;
        }
        if (!restore)
            updateInDB(spaceID, rowID, excluded ? kRowKept : kRowTaken);
        if (excluded)
            return;
        KL_DEBUG << "toRestore:" << quoted(fileName);
        // The name comes from the server's log listing or a transfer: it is used
        // as one path component only, and a path built from another is never touched.
        if (!CSafePathComponent::isSafe(fileName)) {
            KL_CRITICAL << "refusing message file name:" << quoted(fileName) << "spaceID" << spaceID;
            if (!restore)
                removeDataBaseEntryTransferIn(spaceID, rowID);
            KL_DEBUG << "Ended restoring: " << quoted(fileName) << rowID;
            return;
        }
        if (restore) {
            const int result = extractVersionFromMessage(fileName, fileName, spaceID, rowID);
            if (result == eSetAside)
                setAside(spaceID, fileName);
            else if (result != eKept && result != eStopped)
                removeTransferFile(transferFilePath(spaceID, fileName));
            KL_DEBUG << "Ended restoring: " << quoted(fileName) << rowID;
            return;
        }
        if (m_TakenFiles.value(fileName, 0) == spaceID) {
            KL_WARNING << "skipped: " << quoted(fileName);
            removeTransferFile(transferFilePath(spaceID, fileName));
            removeDataBaseEntryTransferIn(spaceID, rowID);
            return;
        }
        m_TakenFiles.insert(fileName, spaceID);
        const int result = extractVersionFromMessage(QString(), fileName, spaceID, rowID);
        if (result == eKept) {
            updateInDB(spaceID, rowID, kRowKept);
        } else if (result == eStopped) {
            // Taken but not finished: the next start announces the row again.
            m_TakenFiles.remove(fileName);
        } else {
            if (result == eSetAside)
                setAside(spaceID, fileName);
            else
                removeTransferFile(transferFilePath(spaceID, fileName));
            removeDataBaseEntryTransferIn(spaceID, rowID);
        }
        KL_DEBUG << "Ended restoring: " << quoted(fileName) << rowID;
    });
    if (!handled) {
        KL_DEBUG << "Ended restoring: " << quoted(fileName) << rowID;
    }
}

QString CDownLoadMessageListener::transferFilePath(quint32 spaceID, const QString& fileName) const
{
    return QStringLiteral("%1%2/%3").arg(CGlobalData::instance()->getTransferInPath(true)).arg(spaceID).arg(fileName);
}

int CDownLoadMessageListener::extractVersionFromMessage(const QString& wantedID, const QString& fileName,
                                                        quint32 spaceID, quint32 rowID)
{
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    QString globalSpaceID;
    if (!spaces->getGlobalIDForSpace(spaceID, globalSpaceID)) {
        KL_CRITICAL << "Could not get getGlobalIDForSpace " << spaceID;
        return eDropped;
    }
    QByteArray spaceKey;
    if (!spaces->getSpaceKeyForSpace(spaceID, spaceKey)) {
        KL_CRITICAL << "Could not get getSpaceKeyForSpace " << spaceID;
        return eDropped;
    }
    const bool restore = !wantedID.isEmpty();
    if (!restore && !createSpaceEntryBuffer(spaceID)) {
        KL_CRITICAL << "failed to create spaceEntryBuffer";
        return eDropped;
    }
    const QString path = transferFilePath(spaceID, fileName);
    if (!CSafePathComponent::isInside(CGlobalData::instance()->getTransferInPath(true), path)) {
        KL_CRITICAL << "refusing message file outside the transfer folder:" << quoted(path);
        return eDropped;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "unable to open file" << quoted(path) << (file.exists() ? "file exists" : "file does not exist");
        return eDropped;
    }
    QDataStream stream(&file);
    CMessagePackageReader reader(
        spaceID,
        [this, &spaceKey](const QByteArray& body, QByteArray& plainBody) { return decrypt(body, spaceKey, plainBody); },
        [] { return CBasicThread::isCurrentThreadRunning(); });
    int result = reader.readMessages(stream);
    if (reader.needsNewerReader())
        addToExcludeList(spaceID);
    if (result != CMessagePackageReader::eRead) {
        KL_CRITICAL << "unble to restore messages from file" << quoted(path) << spaceID;
        return result == CMessagePackageReader::eDamaged ? eSetAside : result;
    }
    KL_DEBUG << "creator:" << reader.getCreator();
    result = reader.readBlobs(stream, fileName, rowID);
    file.close();
    if (result == CMessagePackageReader::eStopped)
        return eStopped;
    if (result == CMessagePackageReader::eDropped) {
        m_TakenFiles.remove(fileName);
        return eDropped;
    }
    QMap<QString, QByteArray>& blobs = reader.getBlobs();
    if (restore) {
        processRestoreBlobs(reader.getMessages(), wantedID, spaceID, blobs);
        result = eHandled;
    } else {
        result = handlePackageMessages(reader.getMessages(), reader.getCreator(), spaceID, blobs, rowID);
        if (result == eKept)
            m_TakenFiles.remove(fileName);
    }
    if (CBasicThread::isCurrentThreadRunning() && !blobs.isEmpty()) {
        KL_CRITICAL << "more blobs than expected!" << blobs.size() << "blobs left!";
    }
    return result;
}

bool CDownLoadMessageListener::isMemberDevice(const QString& creator, quint32 spaceID,
                                              const QList<AClientMessage*>& messages)
{
    if (creator == CGlobalData::instance()->getGlobalDeviceID() || isJoining(spaceID))
        return true;
    if (m_AnnouncedDevices.value(spaceID).contains(creator))
        return true;
    quint32 deviceID = 0;
    if (getDBSpaceModelAPI()->globalDeviceIDExists(spaceID, creator.toLatin1(), deviceID))
        return true;
    for (AClientMessage* message : messages) {
        const AEvent* event = message->getRelatedEvent();
        if (event && event->getClassType() == CEventUserJoined::kClassType && event->getCreatorDeviceId() == creator) {
            m_AnnouncedDevices[spaceID].insert(creator);
            return true;
        }
    }
    return false;
}

bool CDownLoadMessageListener::decrypt(const QByteArray& body, const QByteArray& key, QByteArray& plainBody)
{
    return m_PackageConverter->blobToArray(body, plainBody, key, true);
}

int CDownLoadMessageListener::handlePackageMessages(QList<AClientMessage*> messages, const QString& creator,
                                                    quint32 spaceID, QMap<QString, QByteArray>& blobs, quint32 rowID)
{
    int result = eHandled;
    bool member = false;
    if (!catchAndLog("isMemberDevice failed.", [&] { member = isMemberDevice(creator, spaceID, messages); }))
        return eKept;
    if (!member) {
        // Anyone who still holds the space key could write to the depot's log:
        // only the space's devices are heard. The package is kept aside, not lost.
        KL_CRITICAL << "package refused: creator" << quoted(creator) << "is no member device of space" << spaceID;
        return eSetAside;
    }
    const bool committed = storeInOneTransaction([&] {
        for (AClientMessage* message : messages) {
            if (!CBasicThread::isCurrentThreadRunning()) {
                result = eStopped;
                return false;
            }
            // With one key shared by all members the sender cannot be proven, but a
            // device may only speak for itself in its own packages.
            AEvent* event = message->getRelatedEvent();
            if (event->getCreatorDeviceId() != creator) {
                KL_WARNING << "skipping event of another device:" << quoted(event->getCreatorDeviceId())
                           << "in package of" << quoted(creator) << "class" << event->getClassType();
                blobs.remove(message->getExtendedGlobalID());
                continue;
            }
            const TMessageResult handled = handleMessage(message, spaceID, blobs, rowID);
            if (handled == eMessageNotStored) {
                KL_CRITICAL << "failed to handle Message";
                result = eKept;
                return false;
            }
            // An event is never committed without the content its package was to bring.
            if (handled == eMessageDamaged) {
                result = eSetAside;
                return false;
            }
        }
        return true;
    });
    // A package that could not be committed is kept for a later attempt.
    if (committed)
        return eHandled;
    return result == eHandled ? eKept : result;
}

// ---- storing ------------------------------------------------------------------------------------------

CDownLoadMessageListener::TMessageResult CDownLoadMessageListener::handleMessage(AClientMessage* message,
                                                                                 quint32 spaceID,
                                                                                 QMap<QString, QByteArray>& blobs,
                                                                                 quint32 rowID)
{
    return catchAndLog(listenerFailure("handleMessage failed."), eMessageHandled, [&]() -> TMessageResult {
        AEvent* event = message->getRelatedEvent();
        CSpaceEntryBuffer* buffer = m_JoinBuffers.contains(spaceID) ? &m_JoinBuffers[spaceID] : nullptr;
        switch (event->getClassType()) {
        case CEventUserJoined::kClassType: {
            if (CEventUserJoined* joined = dynamic_cast<CEventUserJoined*>(event)) {
                if (buffer)
                    buffer->onUserJoined(joined->getUserName(), joined->getRegServerName(),
                                         joined->getGlobalUserId().toLatin1());
            } else {
                KL_CRITICAL << "no valid User Joined Event";
            }
            return stored(storeEvent(event));
        }
        case CEventUserInvite::kClassType: {
            if (CEventUserInvite* invite = dynamic_cast<CEventUserInvite*>(event)) {
                if (buffer)
                    buffer->onUserInvited(invite->getToInviteUserName(), invite->getToInviteRegServer(),
                                          static_cast<unsigned int>(invite->getToInviteRights()));
            } else {
                KL_CRITICAL << "no valid User Invitation Event";
            }
            return stored(storeEvent(event));
        }
        case CEventUserMarker::kClassType: {
            if (CEventUserMarker* marker = dynamic_cast<CEventUserMarker*>(event))
                markerDecision(spaceID, static_cast<unsigned int>(marker->getUserType()),
                               marker->getMarkerGlobalID().toLatin1());
            else {
                KL_CRITICAL << "no valid userMarker";
            }
            return eMessageHandled;
        }
        case CEventUserKicked::kClassType: {
            CEventUserKicked* kicked = dynamic_cast<CEventUserKicked*>(event);
            if (!kicked) {
                KL_CRITICAL << "no valid User Kicked Event";
                return eMessageHandled;
            }
            if (kicked->getToKickUserId().isEmpty() || kicked->getToKickUserName().isEmpty())
                return eMessageHandled;
            if (buffer)
                buffer->onUserKicked(kicked->getToKickUserName(), kicked->getToKickUserRegServer());
            return stored(storeEvent(event));
        }
        case CEventUserRightsChanged::kClassType: {
            if (CEventUserRightsChanged* rights = dynamic_cast<CEventUserRightsChanged*>(event)) {
                if (buffer)
                    buffer->onUserRightsChanged(rights->getUserName(), rights->getRegServerName(),
                                                static_cast<unsigned int>(rights->getNewRights()));
            } else {
                KL_CRITICAL << "no valid User RightsChanged Event";
            }
            return stored(storeEvent(event));
        }
        default:
            if (dynamic_cast<CEventsFile*>(event) && message->getBlobFlag() != AClientMessage::C_FLAG_NO_BLOB) {
                const TBlobResult result = handleBlobs(message, spaceID, blobs, rowID);
                if (result == eBlobNotStored)
                    return eMessageNotStored;
                if (result == eBlobDamaged)
                    return eMessageDamaged;
                if (result == eBlobFailed) {
                    KL_CRITICAL << "failed to process handleBlob";
                }
                return eMessageHandled;
            }
            return stored(storeEvent(event));
        }
    });
}

CDownLoadMessageListener::TMessageResult CDownLoadMessageListener::stored(bool storedEvent)
{
    return storedEvent ? eMessageHandled : eMessageNotStored;
}

bool CDownLoadMessageListener::storeEvent(AEvent* event)
{
    if (!insertEventIntoEventInAndEmit(event->clone())) {
        KL_CRITICAL << "unable to insert event into eventIn";
        return false;
    }
    if (!dynamic_cast<CEventsFile*>(event) && !dynamic_cast<CEventDownloadFinished*>(event)) {
        AEvent* copy = event->clone();
        announce([this, copy] { emitHeld(&CDownLoadMessageListener::doNewEventForHistory,
                                         SIGNAL(doNewEventForHistory(AEvent*)), copy); },
                 [copy] { IGuardedEmit::releaseConnection(copy); });
    }
    return true;
}

bool CDownLoadMessageListener::insertEventIntoEventInAndEmit(AEvent* event)
{
    if (!event || event->getSpaceID() == 0) {
        IGuardedEmit::releaseConnection(event);
        return false;
    }
    const bool inserted = catchAndLog(listenerFailure("insertEventIntoEventInAndEmit failed."), false, [&] {
        const quint32 spaceID = event->getSpaceID();
        const bool joining = isJoining(spaceID);
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        quint32 eventID = 0;
        if (!getDBSpaceModelAPI()->insertEventIn(spaceID, bytes, eventID, joining ? kFlagsJoining : kFlagsNone,
                                                 event->getCreatorDeviceId().toLatin1(), kEventWaiting)) {
            KL_CRITICAL << "failed to insert event in";
            return false;
        }
        event->setEventID(eventID);
        // Own events echoed from the server are no new work, except while joining.
        if (joining || event->getCreatorDeviceId() != CGlobalData::instance()->getGlobalDeviceID()) {
            const quint32 classCode = event->getClassType();
            announce([this, classCode] { emit doEventInStarted(classCode); });
        }
        announce([this, event] { emitHeld(&CDownLoadMessageListener::doNewEvent, SIGNAL(doNewEvent(AEvent*)), event); },
                 [event] { IGuardedEmit::releaseConnection(event); });
        return true;
    });
    if (!inserted)
        IGuardedEmit::releaseConnection(event);
    return inserted;
}

CDownLoadMessageListener::TBlobResult CDownLoadMessageListener::handleBlobs(AClientMessage* newMessage, quint32 spaceID,
                                                                            QMap<QString, QByteArray>& blobs,
                                                                            quint32 rowID)
{
    // A message that cannot bring its content damages the package: its event is
    // never stored without it. What may be known later (the space's state, its
    // archive) keeps the package for another attempt.
    constexpr quint8 C_FLAG_NO_BLOB = AClientMessage::C_FLAG_NO_BLOB;
    KL_THROW_ASSERT(newMessage);
    KL_THROW_ASSERT(C_FLAG_NO_BLOB != newMessage->getBlobFlag());
    const QString blobID = newMessage->getExtendedGlobalID();
    if (blobID.isEmpty()) {
        KL_CRITICAL << "no global id for the blob of a" << newMessage->getClassType() << "message";
        return eBlobDamaged;
    }
    if (!CSafePathComponent::isSafe(blobID)) {
        KL_CRITICAL << "refusing blob id as file name:" << quoted(blobID);
        blobs.remove(blobID);
        return eBlobFailed;
    }
    quint32 downloadContent = 0;
    if (!CExternalSpaceController::instance()->getDownloadContentForSpace(spaceID, downloadContent)) {
        KL_CRITICAL << "Could not get DownloadContentStatus " << spaceID;
        return eBlobNotStored;
    }
    const bool contentKept = (downloadContent & 1u) == 0;
    QFileInfo archiveFile;
    const bool inArchive = CArchiveManager::blobExistsInArchive(spaceID, blobID.toLatin1(), archiveFile);
    CEventFileCreated* eventFileCreated = dynamic_cast<CEventFileCreated*>(newMessage->getRelatedEvent());
    if (!eventFileCreated) {
        KL_CRITICAL << "no file-created event for the blob of" << quoted(blobID);
        return eBlobDamaged;
    }
    if (!eventFileCreated->getFileInfo()) {
        KL_CRITICAL << "no file information for the blob of" << quoted(blobID);
        return eBlobDamaged;
    }
    const QString fileName = eventFileCreated->getFileInfo()->getFileName();
    const qint64 archiveSize = eventFileCreated->getFileInfo()->getArchiveSizeInBytes();
    if (archiveFile.filePath().isEmpty())
        return eBlobNotStored;
    bool archived = false;
    bool download = false;
    const bool joining = isJoining(spaceID);
    if (newMessage->getBlobFlag() == AClientMessage::C_FLAG_INCLUDED_BLOB) {
        // A blob the package lacks, or one of another size than its event names,
        // damages the package: the event must not be stored without its content.
        if (blobs.isEmpty()) {
            KL_CRITICAL << "no blob left for" << archiveFile.absoluteFilePath();
            return eBlobDamaged;
        }
        if (!blobs.contains(blobID)) {
            KL_CRITICAL << "no blob in the package for" << quoted(blobID);
            return eBlobDamaged;
        }
        const QByteArray blob = blobs.take(blobID);
        if (blob.size() != archiveSize) {
            KL_CRITICAL << "blob of" << quoted(blobID) << "has" << blob.size() << "bytes instead of" << archiveSize;
            return eBlobDamaged;
        }
        const bool written = writeBlobToArchive(archiveFile, blob);
        announce([this, rowID, spaceID, blobID, fileName] {
            emit doNewBlobInProgress(rowID, spaceID, blobID, fileName, 0, 3);
        });
        archived = written && contentKept;
    } else if (newMessage->getBlobFlag() == AClientMessage::C_FLAG_EXTERNAL_BLOB) {
        const quint8 code = newMessage->getClassType();
        if (inArchive) {
            newMessage->setBlobFlag(AClientMessage::C_FLAG_INCLUDED_BLOB);
            archived = contentKept;
        } else if ((code == 50 || code == 53) && archiveSize == 0) {
            QSaveFile empty(archiveFile.absoluteFilePath());
            if (!empty.open(QIODevice::WriteOnly) || !empty.commit()) {
                KL_CRITICAL << "failed to create 0-Byte file:" << quoted(archiveFile.absoluteFilePath());
                return eBlobNotStored;
            }
            newMessage->setBlobFlag(AClientMessage::C_FLAG_INCLUDED_BLOB);
            archived = contentKept;
        } else {
            archived = false;
            download = contentKept;
        }
    } else {
        KL_CRITICAL << "unknown blob flag" << newMessage->getBlobFlag() << "for" << quoted(blobID);
        return eBlobDamaged;
    }
    if (!joining && !contentKept) {
        QString globalID;
        if (newMessage->getClassType() == 50) {
            CEventVersionCreated* version = dynamic_cast<CEventVersionCreated*>(eventFileCreated);
            if (!version) {
                KL_CRITICAL << "no version event in the version message" << quoted(blobID);
                return eBlobDamaged;
            }
            globalID = version->getFileGlobalID();
        } else {
            globalID = eventFileCreated->getFileId();
        }
        catchAndLog(listenerFailure("getFileEntryByGlobalID failed."), [&] {
            CDBFileEntryInfo entry;
            if (getDBSpaceModelAPI()->getFileEntryByGlobalID(spaceID, globalID.toLatin1(), entry)) {
                const quint32 onDisk = entry.m_CurrentVersionInFSID.toUInt();
                archived = onDisk != 0;
                if (newMessage->getBlobFlag() == AClientMessage::C_FLAG_EXTERNAL_BLOB)
                    download = download || onDisk != 0;
            } else {
                KL_WARNING << "getFileEntryByGlobalID failed" << quoted(globalID);
            }
        });
    }
    eventFileCreated->setArchived(archived);
    if (!insertEventIntoEventInAndEmit(eventFileCreated->clone())) {
        KL_CRITICAL << "unable to insert event into eventIn";
        return eBlobNotStored;
    }
    if (download && !joining) {
        KL_DEBUG << "emit doDownloadBlob" << blobID << fileName << archiveSize;
        announce([this, spaceID, blobID, fileName, archiveSize] {
            emit doDownLoadBlob(spaceID, blobID, fileName, archiveSize);
        });
    }
    return eBlobStored;
}

bool CDownLoadMessageListener::writeBlobToArchive(const QFileInfo& archiveFile, const QByteArray& blob)
{
    const QString path = archiveFile.absoluteFilePath();
    QFileInfo current(path);
    if (current.exists() && current.size() == blob.size())
        return true;
    // Written beside the target and renamed into place: a file in the archive
    // is always a whole blob, never the start of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        KL_CRITICAL << "failed to open" << quoted(path);
        return false;
    }
    if (file.write(blob) != blob.size()) {
        KL_CRITICAL << "failed to write file" << quoted(path);
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        KL_CRITICAL << "failed to write file" << quoted(path);
        return false;
    }
    return true;
}

// ---- joining ------------------------------------------------------------------------------------------

bool CDownLoadMessageListener::createSpaceEntryBuffer(quint32 spaceID)
{
    quint32 syncState = 0;
    if (!CExternalSpaceController::instance()->getSpaceSyncStateForSpace(spaceID, syncState)) {
        KL_CRITICAL << "getSpaceSyncStateForSpace failed" << spaceID;
        return false;
    }
    if (syncState == 0 || m_JoinBuffers.contains(spaceID))
        return true;
    const QString markerID = getDBSpaceModelAPI()->getSpaceDataForTransfer(spaceID);
    if (markerID.isEmpty()) {
        KL_WARNING << "no MarkerID found for space" << spaceID;
        bool joined = false;
        if (!CSpaceEntryBuffer::getDecision(spaceID, joined)) {
            KL_CRITICAL << "unknown space";
            return true;
        }
        if (!joined) {
            KL_DEBUG << "looks like we've got an event from an already kicked space.";
            return false;
        }
        KL_DEBUG << "looks like we've got an event from an already joined space.";
        return true;
    }
    KL_DEBUG << "creating spaceEntryBuffer for space" << spaceID;
    CGlobalData* global = CGlobalData::instance();
    m_JoinBuffers.insert(spaceID,
                         CSpaceEntryBuffer(markerID.toLatin1(), global->getUserName(), global->getRegServerName()));
    return true;
}

void CDownLoadMessageListener::markerDecision(quint32 spaceID, unsigned int rights, const QByteArray& markerID)
{
    const auto it = m_JoinBuffers.constFind(spaceID);
    if (it == m_JoinBuffers.constEnd())
        return;
    bool allowed = false;
    QByteArray data;
    if (!it->checkMarker(markerID, rights, allowed, data))
        return;
    m_JoinBuffers.remove(spaceID);
    if (allowed) {
        const QString globalUserID = latin1Text(data);
        announce([this, spaceID, rights, globalUserID] {
            CSpaceEntryBuffer::recordDecision(spaceID, true);
            emit doReadyToJoinSpace(spaceID, static_cast<CRightMap::ERightFlags>(rights), globalUserID);
        });
    } else {
        announce([this, spaceID] {
            CSpaceEntryBuffer::recordDecision(spaceID, false);
            emit doSpaceNotAllowedToJoin(spaceID);
        });
    }
}

// ---- blob restore -------------------------------------------------------------------------------------

void CDownLoadMessageListener::processRestoreBlobs(const QList<AClientMessage*>& messages, const QString& wantedID,
                                                   quint32 spaceID, QMap<QString, QByteArray>& blobs)
{
    for (AClientMessage* message : messages) {
        if (!CBasicThread::isCurrentThreadRunning())
            return;
        if (message->getBlobFlag() != AClientMessage::C_FLAG_INCLUDED_BLOB)
            continue;
        if (blobs.isEmpty()) {
            KL_CRITICAL << "no blob left";
            continue;
        }
        const QString blobID = message->getExtendedGlobalID();
        KL_THROW_ASSERT(blobs.contains(message->getExtendedGlobalID()));
        const QByteArray blob = blobs.take(blobID);
        if (!CSafePathComponent::isSafe(blobID)) {
            KL_CRITICAL << "refusing blob id as file name:" << quoted(blobID);
            continue;
        }
        QFileInfo archiveFile;
        CArchiveManager::blobExistsInArchive(message->getSpaceID(), blobID.toLatin1(), archiveFile);
        // Only a blob that is really in the archive is reported as downloaded.
        const bool written = !archiveFile.filePath().isEmpty() && writeBlobToArchive(archiveFile, blob);
        if (blobID == wantedID) {
            if (!written) {
                KL_CRITICAL << "failed to restore blob" << quoted(blobID);
                continue;
            }
            storeInOneTransaction([&] {
                if (createDownladFinishedEventAndEmit(wantedID, spaceID))
                    return true;
                KL_CRITICAL << "createDownladFinishedEventAndEmitToSyncer failed";
                return false;
            });
        }
    }
}

bool CDownLoadMessageListener::createDownladFinishedEventAndEmit(const QString& versionID, quint32 spaceID)
{
    QString globalSpaceID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID)) {
        KL_CRITICAL << "Could not getGlobalIDForSpace" << spaceID;
        return false;
    }
    CEventDownloadFinished* event = new CEventDownloadFinished();
    event->setVersionId(versionID);
    event->setSpaceID(spaceID);
    event->setGlobalSpaceID(globalSpaceID);
    if (!insertEventIntoEventInAndEmit(event)) {
        KL_CRITICAL << "unable to insert event into eventIn";
        return false;
    }
    return true;
}

// ---- upload bookkeeping -------------------------------------------------------------------------------

void CDownLoadMessageListener::onMessageFileUploaded(quint32 rowID, quint32 spaceID, QString fileName)
{
    QMutexLocker locker(&m_Mutex);
    QString globalSpaceID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID)) {
        KL_CRITICAL << "Could not get GlobalID " << spaceID;
        return;
    }
    QStringList versionIDs;
    bool known = true;
    catchAndLog(listenerFailure("getPackageGlobalVersionIDs failed."), [&] {
        if (!getDBSpaceModelAPI()->uploadPackageExists(spaceID, fileName)) {
            KL_WARNING << "uploadPackageExists failed" << quoted(fileName) << "spaceID" << spaceID;
            known = false;
            return;
        }
        getDBSpaceModelAPI()->getPackageGlobalVersionIDs(spaceID, fileName, versionIDs);
    });
    if (!known)
        return;
    for (const QString& versionID : qAsConst(versionIDs)) {
        if (!versionID.endsWith(QLatin1Char('M')))
            continue;
        CEventUploadFinished* event = new CEventUploadFinished();
        event->setVersionId(versionID);
        event->setCreatorDeviceId(CGlobalData::instance()->getGlobalDeviceID());
        event->setSpaceID(spaceID);
        event->setGlobalSpaceID(globalSpaceID);
        emitHeld(&CDownLoadMessageListener::doNewEventForHistory, SIGNAL(doNewEventForHistory(AEvent*)), event);
    }
    KL_DEBUG << "uploaded: " << quoted(fileName) << rowID << "this message must appear only once per file!!";
    removeDataBaseEntryTransferOut(spaceID, rowID);
}

// ---- exclude list and termination ---------------------------------------------------------------------

void CDownLoadMessageListener::onInitExcludeList()
{
    QList<CDBTransferInInfo*> kept;
    {
        QMutexLocker locker(&m_Mutex);
        m_ExcludeList = CExternalSpaceController::instance()->getExcludedSpaceIDs();
        catchAndLog(listenerFailure("getNewMessagesDownload failed."),
                    [&] { getDBSpaceModelAPI()->getNewMessagesDownload(kept, kRowKept); });
        for (const CDBTransferInInfo* download : qAsConst(kept))
            m_TakenFiles.remove(download->m_File);
    }
    // Packages kept for a later attempt are read again, after the current call.
    for (const CDBTransferInInfo* download : qAsConst(kept)) {
        if (m_ExcludeList.contains(download->m_SpaceID))
            continue;
        QMetaObject::invokeMethod(this, "onNewMessageFile", Qt::QueuedConnection, Q_ARG(quint32, download->m_ID),
                                  Q_ARG(quint32, download->m_SpaceID), Q_ARG(QString, download->m_File),
                                  Q_ARG(bool, false));
    }
    qDeleteAll(kept);
}

void CDownLoadMessageListener::onTermination()
{
    dropPending();
    m_JoinBuffers.clear();
    delete m_DBSpaceModelAPI;
    m_DBSpaceModelAPI = nullptr;
}

// ---- helpers ------------------------------------------------------------------------------------------

void CDownLoadMessageListener::emitHeld(void (CDownLoadMessageListener::*signal)(AEvent*), const char* signature,
                                        AEvent* event)
{
    AEvent* copy = event->clone();
    copy->addConnections(receivers(signature));
    emit(this->*signal)(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

void CDownLoadMessageListener::announce(std::function<void()> emitSignal, std::function<void()> drop)
{
    if (!m_InPackage) {
        emitSignal();
        return;
    }
    m_Pending.append({std::move(emitSignal), std::move(drop)});
}

bool CDownLoadMessageListener::storeInOneTransaction(const std::function<bool()>& body)
{
    m_InPackage = true;
    m_JoinBuffersBeforePackage = m_JoinBuffers;
    // The body's own failure undoes the transaction and is passed on to the
    // handler of the message file; a begin or commit that fails keeps the
    // package for a later attempt.
    std::exception_ptr bodyFailure;
    bool committed = false;
    catchAndLog(listenerFailure("storeInOneTransaction failed."), [&] {
        committed = runInTransaction(getDBSpaceModelAPI()->getConnection(), eRollBackOnFalse, [&] {
            bool keep = false;
            bodyFailure = catchForLater([&] { keep = body(); });
            return keep && !bodyFailure;
        });
    });
    m_InPackage = false;
    if (!committed) {
        m_JoinBuffers = m_JoinBuffersBeforePackage;
        dropPending();
        if (bodyFailure)
            std::rethrow_exception(bodyFailure);
        return false;
    }
    const QList<TPending> pending = m_Pending;
    m_Pending.clear();
    for (const TPending& item : pending)
        item.emitSignal();
    return true;
}

void CDownLoadMessageListener::dropPending()
{
    const QList<TPending> pending = m_Pending;
    m_Pending.clear();
    for (const TPending& item : pending) {
        if (item.drop)
            item.drop();
    }
}

void CDownLoadMessageListener::updateInDB(quint32 spaceID, quint32 rowID, int status)
{
    catchAndLog(listenerFailure("updateTransferInState failed."), [&] {
        if (!getDBSpaceModelAPI()->updateTransferInState(spaceID, rowID, status)) {
            KL_CRITICAL << "failed updateTransferInState";
        }
    });
}

bool CDownLoadMessageListener::removeDataBaseEntryTransferIn(quint32 spaceID, quint32 rowID)
{
    return catchAndLog(listenerFailure("removeDataBaseEntryTransferIn failed."), false, [&] {
        if (getDBSpaceModelAPI()->deleteTransferIn(spaceID, rowID))
            return true;
        KL_CRITICAL << "could not delete transferin:" << spaceID << rowID;
        return false;
    });
}

bool CDownLoadMessageListener::removeDataBaseEntryTransferOut(quint32 spaceID, quint32 rowID)
{
    return catchAndLog(listenerFailure("removeDataBaseEntryTransferOut failed."), false, [&] {
        if (getDBSpaceModelAPI()->deleteTransferOut(spaceID, rowID))
            return true;
        KL_CRITICAL << "could not delete transferout:" << spaceID << rowID;
        return false;
    });
}

void CDownLoadMessageListener::setAside(quint32 spaceID, const QString& fileName)
{
    // Kept beside the space's packages for a look by hand, out of the way of
    // every later reading; a package of the same name set aside before is replaced.
    const QString path = transferFilePath(spaceID, fileName);
    const QString folder = transferFilePath(spaceID, QStringLiteral("damaged"));
    const QString target = folder + QLatin1Char('/') + fileName;
    if (QDir().mkpath(folder) && (!QFile::exists(target) || QFile::remove(target)) && QFile::rename(path, target)) {
        KL_CRITICAL << "damaged message package set aside:" << quoted(target) << "spaceID" << spaceID;
        return;
    }
    KL_CRITICAL << "damaged message package could not be set aside:" << quoted(path) << "spaceID" << spaceID;
    removeTransferFile(path);
}

void CDownLoadMessageListener::removeTransferFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        KL_CRITICAL << "message file does not exists:" << quoted(path);
        return;
    }
    if (file.remove()) {
        KL_DEBUG << "deleted: " << quoted(path);
    } else {
        KL_CRITICAL << "failed to delete message file:" << quoted(path);
    }
}
