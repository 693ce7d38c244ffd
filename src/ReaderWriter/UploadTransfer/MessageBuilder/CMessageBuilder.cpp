#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"

#include <cxxabi.h>

#include <QAtomicInt>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QThread>

#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/DownloadTransfer/CMessagePackageReader.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "ReaderWriter/ReaderWriter/ITransferMessageListener.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBEventOutEntry.h"
#include "fsapi/CFSOperations.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"

namespace
{
QAtomicInt s_StartDelayMs {1000};

// Build attempts of the rows that failed, by the first row of what failed;
// shared by the builders of every thread.
QMutex s_AttemptsMutex;
QHash<quint32, int> s_Attempts;

QString ownerName()
{
    const CBasicThread* thread = CBasicThread::currentBasicThread();
    const QString name = thread ? thread->getThreadName() : QStringLiteral("MainThread");
    const int id = thread ? thread->getThreadID() : -1;
    return QStringLiteral("%1_%2").arg(name).arg(id);
}

QRandomGenerator& randomGenerator()
{
    thread_local QRandomGenerator generator;
    return generator;
}

// A value in [0, 2147483647], the range the names are made from.
quint32 randomValue()
{
    return randomGenerator().generate() & 0x7FFFFFFFu;
}

QChar hexDigit(quint32 value)
{
    return QLatin1Char("0123456789abcdef"[value & 0xF]);
}
} // namespace

CMessageBuilder::CMessageBuilder(quint32 maxBlobKiB, quint32 maxPackageKiB, ITransferMessageListener* listener,
                                 QObject* parent)
    : QObject(parent)
    , m_MaxBlobKiB(maxBlobKiB)
    , m_MaxPackageKiB(maxPackageKiB)
    // The download listener reads package bodies with the same values.
    , m_BlobConverter(new CBlobConverter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                         CEncryptionSettings(), CBlobConverter::kStandardHashMode))
{
    qRegisterMetaType<QSharedPointer<CTransferCommandUploadBlob>>("QSharedPointer<CTransferCommandUploadBlob>");
    qRegisterMetaType<QSharedPointer<CTransferCommandSendMessages>>("QSharedPointer<CTransferCommandSendMessages>");
    if (listener && listener->getQObject()) {
        bool connectionResult =
            static_cast<bool>(connect(this, SIGNAL(notifyMessageReady(QSharedPointer<CTransferCommandSendMessages>)),
                                      listener->getQObject(),
                                      SLOT(onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages>))));
        KL_THROW_ASSERT(connectionResult);
        connectionResult =
            static_cast<bool>(connect(this, SIGNAL(notifyBlobReady(QSharedPointer<CTransferCommandUploadBlob>)),
                                      listener->getQObject(),
                                      SLOT(onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob>))));
        KL_THROW_ASSERT(connectionResult);
    }
}

CMessageBuilder::~CMessageBuilder()
{
    dropEvents();
    deleteMessages();
    delete m_DBAPI;
    delete m_FSOperations;
    delete m_BlobConverter;
    KL_DEBUG << "";
}

void CMessageBuilder::setStartDelayMs(int ms)
{
    s_StartDelayMs.storeRelease(qMax(0, ms));
}

void CMessageBuilder::setStopped()
{
    m_Stopped.fetchAndStoreOrdered(1);
    KL_DEBUG << "";
}

CDBAPI* CMessageBuilder::createDBAPI()
{
    return new CDBAPI(ownerName(), QString());
}

CFSOperations* CMessageBuilder::createFSOperations()
{
    return new CFSOperations();
}

bool CMessageBuilder::readEmbeddedBlob(const QString& path, QByteArray& bytes)
{
    QFile blob(path);
    if (!blob.open(QIODevice::ReadOnly))
        return false;
    bytes = blob.readAll();
    return bytes.size() == blob.size() && blob.error() == QFileDevice::NoError;
}

CDBAPI* CMessageBuilder::getDBAPI()
{
    if (!m_DBAPI)
        m_DBAPI = createDBAPI();
    return m_DBAPI;
}

CFSOperations* CMessageBuilder::getFSOperations()
{
    if (!m_FSOperations)
        m_FSOperations = createFSOperations();
    return m_FSOperations;
}

// ---- the pass --------------------------------------------------------------------------------------------

void CMessageBuilder::start(quint32 iSpaceID)
{
    KL_THROW_ASSERT(iSpaceID);
    QMutexLocker lock(&m_Mutex);
    reset();
    m_SpaceID = iSpaceID;
    const int delay = s_StartDelayMs.loadAcquire();
    for (int round = 0; round < 10; ++round) {
        if (isStopped()) {
            delete m_DBAPI;
            m_DBAPI = nullptr;
            return;
        }
        if (delay > 0)
            QThread::msleep(ulong(delay / 10));
    }
    try {
        initBuilder();
        if (!m_Events.isEmpty()) {
            KL_DEBUG << "Starting building messagepackage. count:" << m_Events.size();
            generateMessageName();
        }
        while (!m_Events.isEmpty()) {
            AEvent* event = m_Events.takeFirst();
            if (!event) {
                KL_CRITICAL << "error invalid event";
                break;
            }
            const quint32 rowID = event->getEventID();
            if (m_PackageFirstRowID == 0)
                m_PackageFirstRowID = rowID;
            AClientMessage* message = nullptr;
            const EPrepared prepared = prepareMessage(event, message);
            IGuardedEmit::releaseConnection(event);
            if (prepared == eFailed) {
                if (attemptsOf(rowID) >= kMaxBuildAttempts) {
                    // It stays in the queue, but no longer holds up the space.
                    KL_CRITICAL << "outgoing event keeps failing, passed over and kept:" << rowID;
                    if (m_Events.isEmpty() && !m_EventIDs.isEmpty()) {
                        sendMessages();
                        m_MessageCount = 0;
                    }
                    continue;
                }
                // Later events may depend on this one: the package closes with
                // the events before it and the rest waits for the next pass.
                if (m_EventIDs.isEmpty() || sendMessages()) {
                    countAttempt(rowID);
                    releaseRows(rowID);
                }
                break;
            }
            if (prepared == ePacked) {
                ++m_MessageCount;
                m_Messages.append(message);
            }
            m_EventIDs.append(rowID);
            if (m_PackageKiB >= m_MaxPackageKiB || m_Events.isEmpty()) {
                const bool sent = sendMessages();
                m_MessageCount = 0;
                if (!sent || isStopped())
                    break;
            }
        }
    } catch (abi::__forced_unwind&) {
        // A thread being ended touches no database on its way out.
        KL_CRITICAL << "forced unwind";
        throw;
    } catch (...) {
        KL_CRITICAL << "message building ended by a failure; its rows wait for the next pass";
        catchAndLog("releaseRows failed.", [&] {
            if (countAttempt(m_PackageFirstRowID) < kMaxBuildAttempts)
                releaseRows(m_PackageFirstRowID);
        });
        dropEvents();
        deleteMessages();
        m_Blobs.clear();
        m_ExternalBlobs.clear();
        m_EventIDs.clear();
        delete m_DBAPI;
        m_DBAPI = nullptr;
        throw;
    }
    KL_DEBUG << "cleaning database";
    dropEvents();
    delete m_DBAPI;
    m_DBAPI = nullptr;
    KL_DEBUG << "left messagebuilder";
}

void CMessageBuilder::reset()
{
    m_Stopped.fetchAndStoreOrdered(0);
    if (!m_Events.isEmpty()) {
        KL_CRITICAL << "";
        dropEvents();
    }
    m_Blobs.clear();
    m_ExternalBlobs.clear();
    m_EventIDs.clear();
    deleteMessages();
    m_MessageName = QString();
    m_SpaceID = 0;
    m_MessageNumber = 0;
    m_MessageCount = 0;
    m_PackageKiB = 0;
    m_PackageFirstRowID = 0;
}

void CMessageBuilder::dropEvents()
{
    for (AEvent* event : qAsConst(m_Events))
        IGuardedEmit::releaseConnection(event);
    m_Events.clear();
}

void CMessageBuilder::deleteMessages()
{
    qDeleteAll(m_Messages);
    m_Messages.clear();
}

void CMessageBuilder::initBuilder()
{
    KL_THROW_ASSERT(m_MessageNumber == 0);
    m_NameCounter = 0;
    // The pointer only seeds this thread's generator.
    randomGenerator().seed(static_cast<quint32>(reinterpret_cast<quintptr>(QThread::currentThread())));
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(m_SpaceID, m_GlobalSpaceID)) {
        KL_CRITICAL << "Could not get globalSpaceID for Space " << m_SpaceID;
        return;
    }
    KL_THROW_ASSERT(!m_GlobalSpaceID.isEmpty());
    catchAndLog("initBuilder failed.", [&] {
        CDBAPI* db = getDBAPI();
        if (!db->updateEventStatusOut(m_SpaceID, 2)) {
            KL_CRITICAL << "failed updateEventsStateOut!";
            return;
        }
        QList<CDBEventOutEntry> rows;
        // An empty answer is false as well: nothing to build.
        db->getNewEventsOut(rows, m_SpaceID);
        for (const CDBEventOutEntry& row : qAsConst(rows)) {
            ISerializable* object = m_SerializeFactory.deserializeFromByteArray(row.m_Event.toByteArray());
            AEvent* event = dynamic_cast<AEvent*>(object);
            if (!event) {
                if (object)
                    ASerializeFactory::disposeObject(object);
                KL_CRITICAL << "outgoing event cannot be read, row kept:" << row.m_ID.toUInt();
                continue;
            }
            event->setSpaceID(row.m_SpaceID.toUInt());
            event->setEventID(row.m_ID.toUInt());
            event->setGlobalSpaceID(m_GlobalSpaceID);
            m_Events.append(event);
        }
    });
    KL_DEBUG << "Events to send:" << m_Events.size();
}

void CMessageBuilder::generateMessageName()
{
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    const double random = double(randomValue()) / 2147483647.0;
    if (m_NameCounter == 0)
        m_NameCounter = quint32(double(randomValue()) / 2147483647.0 * 2147483647.0);
    ++m_NameCounter;
    m_MessageName = packageName(now, random, m_NameCounter);
}

QString CMessageBuilder::packageName(quint64 msecsSinceEpoch, double random, quint32 counter)
{
    QString name;
    name.reserve(31);
    quint32 t = quint32(msecsSinceEpoch);
    for (int round = 0; round < 8; ++round) {
        name += hexDigit(t >> 4);
        name += hexDigit(t);
        t >>= 4;
    }
    qint32 r = qint32(random * 10000000.0);
    for (int round = 0; round < 7; ++round) {
        name += QLatin1Char(char('0' + (r % 10 + 10) % 10));
        r >>= 4;
    }
    quint32 c = counter;
    for (int round = 0; round < 4; ++round) {
        name += hexDigit(c >> 4);
        name += hexDigit(c);
        c >>= 4;
    }
    return name.toUpper();
}

AClientMessage* CMessageBuilder::createMessage(AEvent* event)
{
    ++m_MessageNumber;
    ++m_PackageKiB;
    return AClientMessage::createFromEvent(event, m_MessageName, int(m_MessageNumber), nullptr);
}

CMessageBuilder::EPrepared CMessageBuilder::prepareMessage(AEvent* event, AClientMessage*& message)
{
    message = createMessage(event);
    if (!message) {
        // Kinds that never leave this machine: their row goes with the package.
        KL_CRITICAL << "updateToGlobalIDinDB failed!";
        return eNoMessage;
    }
    m_EarlierBlobID.clear();
    if (!updateToGlobalIDinDB(message)) {
        KL_CRITICAL << "updateToGlobalIDinDB failed!";
        delete message;
        message = nullptr;
        return eFailed;
    }
    if (!message->hasBlob())
        return ePacked;
    AEvent* actuallEvent = message->getRelatedEvent();
    KL_THROW_ASSERT(actuallEvent->getFileInfo());
    if (!moveBlobToArchiv(message)) {
        KL_CRITICAL << "failed to move blob!" << m_SpaceID;
        delete message;
        message = nullptr;
        return eFailed;
    }
    const bool embedded = isSmallBlob(message);
    const QString ext = message->getExtendedGlobalID();
    m_Blobs.insert(archivePath(ext), embedded);
    message->setBlobFlag(embedded ? AClientMessage::C_FLAG_INCLUDED_BLOB : AClientMessage::C_FLAG_EXTERNAL_BLOB);
    convertVersionLists(message);
    if (!embedded) {
        KL_DEBUG << "sending external blob:" << ::quoted(ext);
        m_ExternalBlobs.append(createUploadBlobCommand(message));
    }
    return ePacked;
}

QSharedPointer<CTransferCommandUploadBlob> CMessageBuilder::createUploadBlobCommand(AClientMessage* newMessage)
{
    CEventFileInfo* info = newMessage->getRelatedEvent()->getFileInfo();
    QSharedPointer<CTransferCommandUploadBlob> command(new CTransferCommandUploadBlob());
    command->setSpaceID(m_SpaceID);
    command->setFileName(newMessage->getExtendedGlobalID());
    command->setParentGlobalID(m_MessageName);
    command->setRealFileName(info->getFileName());
    command->setSize(info->getArchiveSizeInBytes());
    return command;
}

QString CMessageBuilder::archivePath(const QString& blobID)
{
    return CArchiveManager::getBlobPath(m_GlobalSpaceID, blobID, true, true) + blobID;
}

// ---- closing a package ------------------------------------------------------------------------------------

QSharedPointer<CTransferCommandSendMessages> CMessageBuilder::createSendMessagesCommand()
{
    QSharedPointer<CTransferCommandSendMessages> command(new CTransferCommandSendMessages());
    command->setSpaceID(m_SpaceID);
    command->setGlobalID(m_MessageName);
    return command;
}

void CMessageBuilder::addBlobsToCommand(CTransferCommandSendMessages& command)
{
    KL_DEBUG << m_Blobs.size();
    for (auto it = m_Blobs.constBegin(); it != m_Blobs.constEnd(); ++it)
        command.insertBlob(it.key(), it.value());
}

bool CMessageBuilder::sendMessages()
{
    KL_DEBUG << "Prepare sending message";
    bool sent = false;
    QSharedPointer<CTransferCommandSendMessages> command;
    if (m_Messages.isEmpty()) {
        // Only events that never travel: their rows simply go.
        sent = catchAndLog("cleanUpEvents failed.", false, [&] {
            QList<QVariant> ids;
            for (quint32 id : qAsConst(m_EventIDs))
                ids.append(QVariant(id));
            return getDBAPI()->deleteEventsOut(ids);
        });
        if (!sent)
            KL_CRITICAL << "failed to remove Event from db!!!";
        sent = true;
    } else {
        command = createSendMessagesCommand();
        addBlobsToCommand(*command);
        const bool written = generateTransferFile(m_SpaceID, *command);
        m_Blobs.clear();
        deleteMessages();
        if (written) {
            command->setEventCount(m_MessageCount);
            sent = recordPackage(*command);
            if (!sent) {
                KL_CRITICAL << "package not recorded, its events wait:" << ::quoted(m_MessageName);
                QFile::remove(CGlobalData::instance()->getTransferOutPath(true) + QString::number(m_SpaceID)
                              + QLatin1Char('/') + m_MessageName);
            }
        }
        if (sent) {
            for (const QSharedPointer<CTransferCommandUploadBlob>& blob : qAsConst(m_ExternalBlobs))
                emit notifyBlobReady(blob);
            KL_DEBUG << "Sending message" << ::quoted(m_MessageName);
            emit notifyMessageReady(command);
            KL_DEBUG << "cleaned events";
        } else if (countAttempt(m_PackageFirstRowID) < kMaxBuildAttempts) {
            releaseRows(m_PackageFirstRowID);
        } else {
            KL_CRITICAL << "package of space" << m_SpaceID << "from row" << m_PackageFirstRowID
                        << "keeps failing; its events wait for the space's next events or the next start";
        }
    }
    m_Blobs.clear();
    m_ExternalBlobs.clear();
    m_EventIDs.clear();
    m_PackageKiB = 0;
    m_MessageNumber = 0;
    m_PackageFirstRowID = 0;
    generateMessageName();
    return sent;
}

bool CMessageBuilder::recordPackage(CTransferCommandSendMessages& command)
{
    CDBAPI* db = nullptr;
    const bool recorded = catchAndLog("recordPackage failed.", false, [&] {
        db = getDBAPI();
        return runInTransaction(db->getConnection(), eRollBackOnFalse, [&] {
            // The package's separate blobs come first in the queue, so that
            // they are on the depot before the package that names them.
            for (const QSharedPointer<CTransferCommandUploadBlob>& blob : qAsConst(m_ExternalBlobs)) {
                quint32 rowID = 0;
                if (!db->insertTransferOut(m_MessageName, m_SpaceID, kTransferOutType, kTransferOutWaiting,
                                           blob->getFileName(), 0, false, 0, rowID)) {
                    KL_CRITICAL << "Failed to insert Blob!";
                    return false;
                }
                blob->setTransferID(rowID);
            }
            quint32 rowID = 0;
            if (!db->insertTransferOut(QString(), m_SpaceID, kTransferOutType, kTransferOutWaiting,
                                       command.getGlobalID(), 0, false, command.getEventCount(), rowID)) {
                KL_CRITICAL << "Failed to insert Message!";
                return false;
            }
            command.setTransferID(rowID);
            QList<QVariant> ids;
            for (quint32 id : qAsConst(m_EventIDs))
                ids.append(QVariant(id));
            if (!db->deleteEventsOut(ids)) {
                KL_CRITICAL << "failed to remove Event from db!!!";
                return false;
            }
            return true;
        });
    });
    if (!recorded) {
        for (const QSharedPointer<CTransferCommandUploadBlob>& blob : qAsConst(m_ExternalBlobs))
            blob->setTransferID(0);
        command.setTransferID(0);
        return false;
    }
    QMutexLocker lock(&s_AttemptsMutex);
    for (quint32 id : qAsConst(m_EventIDs))
        s_Attempts.remove(id);
    return true;
}

int CMessageBuilder::attemptsOf(quint32 rowID)
{
    QMutexLocker lock(&s_AttemptsMutex);
    return s_Attempts.value(rowID, 0);
}

int CMessageBuilder::countAttempt(quint32 rowID)
{
    QMutexLocker lock(&s_AttemptsMutex);
    return ++s_Attempts[rowID];
}

void CMessageBuilder::releaseRows(quint32 fromRowID)
{
    if (fromRowID == 0)
        return;
    const bool released = catchAndLog("releaseRows failed.", false,
                                      [&] { return getDBAPI()->resetEventsOutFrom(m_SpaceID, fromRowID); });
    if (!released)
        KL_CRITICAL << "outgoing events of space" << m_SpaceID << "from row" << fromRowID
                    << "stay taken until the space's next pass";
}

bool CMessageBuilder::generateTransferFile(quint32 spaceID, CTransferCommandSendMessages& command)
{
    const QString folder = CGlobalData::instance()->getTransferOutPath(true) + QString::number(spaceID) + QLatin1Char('/');
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    QFile file(folder + command.getGlobalID());
    KL_THROW_ASSERT(!file.exists());
    QByteArray key;
    if (!CExternalSpaceController::instance()->getSpaceKeyForSpace(spaceID, key) || key.isEmpty()) {
        KL_CRITICAL << "getSpaceKeyForSpace failed" << spaceID;
        return false;
    }
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool complete = false;
    {
        QDataStream out(&file);
        ASerializeFactory::prepareStream(out);
        out << CGlobalData::instance()->getGlobalDeviceID() << qint32(m_Messages.size())
            << CMessagePackageReader::kCryptVersion;
        QByteArray plainBody;
        {
            QDataStream body(&plainBody, QIODevice::WriteOnly);
            ASerializeFactory::prepareStream(body);
            for (AClientMessage* message : qAsConst(m_Messages)) {
                message->getRelatedEvent()->clearLocalIDs();
                m_SerializeFactory.serializeToStream(body, message);
            }
        }
        QByteArray encrypted;
        QByteArray usedKey = key;
        QByteArray iv;
        qint64 blobSize = 0;
        if (!m_BlobConverter->arrayToBlob(plainBody, encrypted, usedKey, iv, blobSize, true)) {
            KL_CRITICAL << "failed to encrypt and compress client messages ...";
        } else {
            out << encrypted;
            const QMap<QString, bool>& blobs = command.getBlobs();
            qint32 embedded = 0;
            for (auto it = blobs.constBegin(); it != blobs.constEnd(); ++it)
                embedded += it.value() ? 1 : 0;
            out << embedded;
            complete = true;
            for (auto it = blobs.constBegin(); complete && it != blobs.constEnd(); ++it) {
                if (!it.value())
                    continue;
                QByteArray bytes;
                // A blob that cannot be read whole would reach every member as an empty version.
                if (!readEmbeddedBlob(it.key(), bytes)) {
                    KL_CRITICAL << "embedded blob cannot be read:" << ::quoted(it.key());
                    complete = false;
                    break;
                }
                out << bytes;
            }
            complete = complete && out.status() == QDataStream::Ok;
        }
    }
    file.close();
    complete = complete && file.error() == QFileDevice::NoError;
    if (!complete) {
        KL_CRITICAL << "message package not written:" << ::quoted(file.fileName());
        file.remove();
        return false;
    }
    command.setSize(QFileInfo(file.fileName()).size());
    return true;
}
