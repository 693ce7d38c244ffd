#include "ReaderWriter/ReaderWriter/CTransferManager.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QTimerEvent>

#include <climits>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUploadFinished.h"
#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CDAV.h"
#include "ReaderWriter/HostServerCom/CDelete.h"
#include "ReaderWriter/HostServerCom/CDownload.h"
#include "ReaderWriter/HostServerCom/CKL2Message.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CPutLog.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/CSpecialDAVDownload.h"
#include "ReaderWriter/HostServerCom/CUpload.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CTransferFailurePolicy.h"
#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CLogPollerThread.h"
#include "ReaderWriter/ReaderWriter/transferNames.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBConnectionSettings.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "fsapi/CFSOperations.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"

namespace {
using transferNames::blobPrefix;
enum EOperationKind
{
    eUploadKind,
    eDownloadKind,
    eDeleteKind
};



void appendPath(CTransferUrl2& url, const QString& relative)
{
    CPath path = url.getPath();
    path += CPath(relative);
    url.setPath(path);
}

ATransferObject* newTransferObject(int key)
{
    return CPrototypeFactory<ATransferObject, false>::instance()->newInstance(key);
}

ALogicalProtocol* newLogicalProtocol(int key)
{
    return CPrototypeFactory<ALogicalProtocol, false>::instance()->newInstance(key);
}

}

CTransferManager::CTransferManager(QObject* parent)
    : QObject(parent)
{
    m_SyncState = CNetworkState::instance()->getSyncState();
    qRegisterMetaType<CTransferManager::TTransferMessage>("CTransferManager::TTransferMessage");
    qRegisterMetaType<AProtocol::TInternalErrorType>("AProtocol::TInternalErrorType");
    const bool connectRes = connect(CNetworkState::instance(), &CNetworkState::doSyncStateChanged, this,
                                    &CTransferManager::onSyncStateChanged);
    KL_THROW_ASSERT(connectRes);
    m_ReleaseTimerID = startTimer(m_ReleaseIntervalMs);
}

CTransferManager::~CTransferManager()
{
    delete m_DBAPI;
    m_DBAPI = nullptr;
    // A manager deleted without its shut-down still ends its poller first.
    if (m_LogPoller && m_LogPoller->peekState() != CLogPoller::eTerminated)
        emit doTermination();
    terminateLogPoller();
    delete m_LogPollerThread;
    m_LogPollerThread = nullptr;
    if (m_RetryTimerID)
        killTimer(m_RetryTimerID);
    if (m_ReleaseTimerID)
        killTimer(m_ReleaseTimerID);
    if (m_PauseTimerID)
        killTimer(m_PauseTimerID);
    m_RetryTimerID = m_ReleaseTimerID = m_PauseTimerID = 0;
    delete m_ConnectionSettings;
}

void CTransferManager::setConnectionSettings(const CDBConnectionSettings& settings)
{
    delete m_ConnectionSettings;
    m_ConnectionSettings = new CDBConnectionSettings(settings);
}

void CTransferManager::setRetryPauses(int firstMs, int limitMs)
{
    QMutexLocker lock(&m_Mutex);
    m_FirstRetryPauseMs = firstMs;
    m_RetryPauseLimitMs = limitMs;
}

void CTransferManager::setTimerIntervals(int releaseMs, int retryMs, int longRetryMs)
{
    QMutexLocker lock(&m_Mutex);
    m_ReleaseIntervalMs = releaseMs;
    m_RetryIntervalMs = retryMs;
    m_LongRetryIntervalMs = longRetryMs;
    if (m_ReleaseTimerID)
        killTimer(m_ReleaseTimerID);
    m_ReleaseTimerID = startTimer(m_ReleaseIntervalMs);
}

CDBSpaceModelAPI* CTransferManager::getDBAPI()
{
    if (!m_DBAPI)
        m_DBAPI = m_ConnectionSettings
                      ? new CDBSpaceModelAPI(QStringLiteral("CTransferManager"), *m_ConnectionSettings)
                      : new CDBSpaceModelAPI(QStringLiteral("CTransferManager"));
    return m_DBAPI;
}

// ---- preparation ----------------------------------------------------------------------------------------

void CTransferManager::setBlobPath(CTransferUrl2& transferURL, const QString& globalID)
{
    KL_CRITICAL_ASSERT(!globalID.isEmpty());
    KL_CRITICAL_ASSERT(transferURL.isValid());
    // The id becomes part of a server path: it must stay one component.
    if (!CSafePathComponent::isSafe(globalID)) {
        KL_CRITICAL << "refusing unsafe blob id" << quoted(globalID);
        transferURL.setUrl(QString());
        return;
    }
    if (transferURL.getType() == CTransferUrl2::eDAV)
        appendPath(transferURL, QStringLiteral("data/%1/%2").arg(globalID.mid(16, 3), globalID));
    else
        appendPath(transferURL, QStringLiteral("data/%1D").arg(globalID));
}

void CTransferManager::wireOperation(ITransfer* operation, int kind)
{
    bool connRes = true;
    auto check = [&connRes](const QMetaObject::Connection& c) { connRes = connRes && bool(c); };
    const Qt::ConnectionType direct = Qt::DirectConnection;
    if (kind == eUploadKind) {
        check(connect(operation, &ITransfer::doTransferFinished, this, &CTransferManager::onUploadFinished, direct));
        check(connect(operation, &ITransfer::doTransferProgress, this, &CTransferManager::onUploadProgress, direct));
        check(connect(operation, &ITransfer::doTransferFailed, this, &CTransferManager::onUploadFailed, direct));
        check(connect(operation, &ITransfer::doTransferFailedInternal, this, &CTransferManager::onUploadFailedInternal,
                      direct));
    } else if (kind == eDownloadKind) {
        check(connect(operation, &ITransfer::doTransferFinished, this, &CTransferManager::onDownloadFinished, direct));
        check(connect(operation, &ITransfer::doTransferFailed, this, &CTransferManager::onDownloadFailed, direct));
        check(connect(operation, &ITransfer::doTransferFailedInternal, this,
                      &CTransferManager::onDownloadFailedInternal, direct));
    } else {
        check(connect(operation, &ITransfer::doTransferFinished, this, &CTransferManager::onDeleteFinished, direct));
        check(connect(operation, &ITransfer::doTransferFailedInternal, this, &CTransferManager::onDeleteFailedInternal,
                      direct));
    }
    check(connect(operation, &ITransfer::doCorrectRestoreID, this, &CTransferManager::onCorrectRestoreID, direct));
    check(connect(operation, &ITransfer::doTimeOut, this, &CTransferManager::onTimeOut, direct));
    if (kind == eDownloadKind)
        check(connect(operation, &ITransfer::doTransferProgress, this, &CTransferManager::onDownloadProgress, direct));
    check(connect(operation, &ITransfer::doProxyAuthenticationFailed, this,
                  &CTransferManager::onProxyAuthenticationFailed, direct));
    if (kind == eDownloadKind)
        check(connect(operation, &ITransfer::doShowInBrowser, this, &CTransferManager::onShowInBrowser, direct));
    KL_THROW_ASSERT(connRes);
}

namespace {
bool prepareUploadFrom(CTransferManager* manager, CTransferCommandUploadBlob* command, const QString& source,
                       CTransferUrl2 url, const QString& relativePath, CDBSpaceModelAPI* db,
                       const std::function<void(ITransfer*)>& wire)
{
    if (!QFileInfo::exists(source)) {
        KL_CRITICAL << "File does not exists: " << quoted(source);
        return false;
    }
    std::unique_ptr<ATransferObject> blob(newTransferObject(0));
    if (!blob) {
        KL_CRITICAL << "No Transfer-Object!";
        return false;
    }
    std::unique_ptr<AProtocol> protocol(AProtocol::getProtocol(url));
    if (!protocol) {
        KL_CRITICAL << "No Protocol-Object!";
        return false;
    }
    if (relativePath.isEmpty())
        CTransferManager::setBlobPath(url, command->getGlobalID());
    else
        appendPath(url, relativePath);
    if (!url.isValid()) {
        criticalAssert("transferURL.isValid()", __FILE__, __LINE__);
        return false;
    }
    if (!blob->init(qint64(command->getPosition()), source, QFileInfo(source).size())) {
        KL_CRITICAL << "Could not initialize blob.";
        return false;
    }
    blob->initHash();
    auto* upload = new CUpload(blob.release(), protocol.release(), url, CNetworkSettings::instance()->getBlocksize(),
                               command->getJobID(), command->getTransferID(), db);
    wire(upload);
    command->setUpload(upload);
    Q_UNUSED(manager);
    return true;
}
}

bool CTransferManager::prepareBlobUpload(const QSharedPointer<ATransferCommand>& command)
{
    auto* upload = qobject_cast<CTransferCommandUploadBlob*>(command.data());
    if (!upload)
        return false;
    if (upload->getGlobalID().isEmpty()) {
        criticalAssert("!command->getGlobalID().isEmpty()", __FILE__, __LINE__);
        return false;
    }
    QString source = upload->getLocalPath();
    if (source.isEmpty()) {
        if (!CSafePathComponent::isSafe(upload->getGlobalID())) {
            KL_CRITICAL << "refusing unsafe blob id" << quoted(upload->getGlobalID());
            return false;
        }
        source = CArchiveManager::getBlobPath(upload->getSpaceGlobalID(), upload->getGlobalID(), true, true)
                 + upload->getGlobalID();
    }
    return prepareUploadFrom(this, upload, source, upload->getTransferURL(), QString(), getDBAPI(),
                             [this](ITransfer* operation) { wireOperation(operation, eUploadKind); });
}

bool CTransferManager::preparePublicUpload(const QSharedPointer<ATransferCommand>& command)
{
    auto* upload = qobject_cast<CTransferCommandUploadBlob*>(command.data());
    if (!upload)
        return false;
    if (upload->getTransferURL().getType() == CTransferUrl2::eDAV) {
        // Publishing is refused for these depots before a command exists.
        KL_CRITICAL << "public upload to a WebDAV depot refused";
        return false;
    }
    if (!CSafePathComponent::isSafe(upload->getGlobalID())) {
        KL_CRITICAL << "refusing unsafe blob id" << quoted(upload->getGlobalID());
        return false;
    }
    return prepareUploadFrom(this, upload, upload->getLocalPath(), upload->getTransferURL(),
                             QStringLiteral("public/") + upload->getGlobalID(), getDBAPI(),
                             [this](ITransfer* operation) { wireOperation(operation, eUploadKind); });
}

bool CTransferManager::prepareMessageUpload(const QSharedPointer<ATransferCommand>& command)
{
    auto* package = qobject_cast<CTransferCommandSendMessages*>(command.data());
    if (!package)
        return false;
    const QString globalID = package->getGlobalID();
    if (!CSafePathComponent::isSafe(globalID)) {
        KL_CRITICAL << "refusing unsafe message package" << quoted(globalID);
        return false;
    }
    const QString path = CGlobalData::instance()->getTransferOutFolder(package->getSpaceID(), true) + globalID;
    const QFileInfo info(path);
    if (!info.exists()) {
        KL_CRITICAL << "File does not exists: " << quoted(path);
        return false;
    }
    if (info.size() == 0) {
        KL_CRITICAL << "File is empty: " << quoted(path);
        return false;
    }
    CTransferUrl2 url = package->getTransferURL();
    std::unique_ptr<AProtocol> protocol(AProtocol::getProtocol(url));
    if (!protocol) {
        KL_CRITICAL << "No Protocol-Object!";
        return false;
    }
    int objectKey = 0;
    int protocolKey = 0;
    switch (url.getType()) {
    case CTransferUrl2::eKL1:
        break;
    case CTransferUrl2::eKL2:
    case CTransferUrl2::eKLP:
        objectKey = 1;
        protocolKey = 1;
        break;
    case CTransferUrl2::eDAV:
        return prepareDAVMessageUpload(package, path, info.size(), url, protocol.release());
    default:
        KL_CRITICAL << "unsupported logical protocol type" << url.getType();
        return false;
    }
    if (!url.isValid()) {
        criticalAssert("transferURL.isValid()", __FILE__, __LINE__);
        return false;
    }
    std::unique_ptr<ATransferObject> object(newTransferObject(objectKey));
    if (!object) {
        criticalAssert("transferObject", __FILE__, __LINE__);
        return false;
    }
    if (!object->init(0, path, info.size())) {
        KL_CRITICAL << "Could not initialize blob.";
        return false;
    }
    std::unique_ptr<ALogicalProtocol> logical(newLogicalProtocol(protocolKey));
    if (!logical) {
        criticalAssert("logicalProtocol", __FILE__, __LINE__);
        return false;
    }
    logical->init(protocol.release(), object.release(), url, QStringLiteral("last"), globalID,
                  CNetworkSettings::instance()->getBlocksize(), package->getJobID(), package->getTransferID(),
                  getDBAPI());
    auto* putLog = new CPutLog(logical.release());
    wireOperation(putLog, eUploadKind);
    package->setPutLog(putLog);
    return true;
}

bool CTransferManager::davLogPageSize(quint32 spaceID, quint64& pageSize)
{
    // A page size of 0 would divide by zero when the message's page is
    // worked out: it is as good as none.
    if (!CNetworkSettings::instance()->getLogPageSize(spaceID, pageSize) || pageSize == 0) {
        KL_CRITICAL << "Could not get LogPageSize for Space " << spaceID;
        emit doTransferMessage(eDepotFileNotFound, QString::number(spaceID), spaceID, 0, 0);
        return false;
    }
    return true;
}

bool CTransferManager::prepareDAVMessageUpload(CTransferCommandSendMessages* package, const QString& path,
                                               qint64 size, CTransferUrl2 url, AProtocol* physical)
{
    std::unique_ptr<AProtocol> protocol(physical);
    const quint32 spaceID = package->getSpaceID();
    quint64 pageSize = 0;
    if (!davLogPageSize(spaceID, pageSize))
        return false;
    QString position;
    catchAndLog("getLogPositionForSpace failed.", [&] { getDBAPI()->getLogPosition(spaceID, position); });
    if (position.isEmpty())
        position = QStringLiteral("0");
    bool ok = false;
    const quint64 logPosition = position.toULongLong(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        return false;
    }
    appendPath(url, QStringLiteral("log/%1L/%2M").arg(logPosition / pageSize).arg(package->getGlobalID()));
    if (!url.isValid()) {
        criticalAssert("transferURL.isValid()", __FILE__, __LINE__);
        return false;
    }
    std::unique_ptr<ATransferObject> object(newTransferObject(2));
    if (!object) {
        criticalAssert("transferObject", __FILE__, __LINE__);
        return false;
    }
    if (!object->init(0, path, size)) {
        KL_CRITICAL << "Could not initialize logmessage.";
        return false;
    }
    std::unique_ptr<ALogicalProtocol> logical(newLogicalProtocol(2));
    auto* dav = dynamic_cast<CDAV*>(logical.get());
    if (!dav) {
        criticalAssert("logicalProtocol", __FILE__, __LINE__);
        return false;
    }
    dav->setLogPageSize(qint64(pageSize));
    // This protocol finds the free log position itself, from the space's.
    dav->init(protocol.release(), object.release(), url, QString(), package->getGlobalID(),
              CNetworkSettings::instance()->getBlocksize(), package->getJobID(), spaceID, getDBAPI());
    auto* putLog = new CPutLog(logical.release());
    wireOperation(putLog, eUploadKind);
    package->setPutLog(putLog);
    return true;
}

bool CTransferManager::prepareKL2MessageSource(const QString& position, CTransferUrl2& url,
                                               std::unique_ptr<ATransferObject>& object, qint64& start)
{
    const QStringList parts = position.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        criticalAssert("(l.size() == 2)", __FILE__, __LINE__);
        return false;
    }
    bool ok = false;
    start = parts.at(1).toLongLong(&ok);
    if (!ok || !CSafePathComponent::isSafe(parts.at(0))) {
        criticalAssert("ok", __FILE__, __LINE__);
        return false;
    }
    appendPath(url, QStringLiteral("protolog/%1.log").arg(parts.at(0)));
    auto* message = static_cast<CKL2Message*>(newTransferObject(3));
    if (message)
        message->setCheckEachReply(true);
    object.reset(message);
    return true;
}

bool CTransferManager::prepareBlobDownload(const QSharedPointer<ATransferCommand>& command)
{
    auto* download = qobject_cast<CTransferCommandDownloadBlob*>(command.data());
    if (!download)
        return false;
    const QString globalID = download->getGlobalID();
    if (globalID.isEmpty()) {
        criticalAssert("!command->getGlobalID().isEmpty()", __FILE__, __LINE__);
        return false;
    }
    if (!CSafePathComponent::isSafe(globalID)) {
        KL_CRITICAL << "refusing unsafe blob id" << quoted(globalID);
        return false;
    }
    quint64 blockSize = CNetworkSettings::instance()->getBlocksize();
    const QString destination =
        download->isMessage()
            ? QStringLiteral("%1transferIn/%2/%3").arg(CGlobalData::instance()->getDataPath()).arg(download->getSpaceID()).arg(globalID)
            : CArchiveManager::getTempPath(true, true) + globalID;
    QDir().mkpath(QFileInfo(destination).path());
    const qint64 resume = QFileInfo(destination).exists() ? QFileInfo(destination).size() : 0;
    CTransferUrl2 url = download->getTransferURL();
    const bool dav = url.getType() == CTransferUrl2::eDAV;
    std::unique_ptr<AProtocol> protocol(AProtocol::getProtocol(url));
    if (!protocol) {
        KL_CRITICAL << "No Protocol-Object!";
        return false;
    }
    std::unique_ptr<ATransferObject> object;
    qint64 start = resume;
    qint64 expected = qint64(download->getBlobSize());
    if (!download->isMessage()) {
        setBlobPath(url, globalID);
        object.reset(newTransferObject(0));
    } else if (url.getType() == CTransferUrl2::eKL1) {
        appendPath(url, QStringLiteral("messages/") + globalID);
        object.reset(newTransferObject(0));
    } else {
        const QByteArray key = (blobPrefix(globalID) + QLatin1Char('M')).toLatin1();
        QByteArray logPosition;
        quint64 messageSize = 0;
        const bool found = catchAndLog("getLogPositionForGlobalID failed.", false, [&] {
            return getDBAPI()->getLogPositionEntry(download->getSpaceID(), key, logPosition, messageSize);
        });
        if (!found) {
            KL_CRITICAL << "No Log-Position found, cancel!";
            return false;
        }
        if (logPosition.isEmpty()) {
            criticalAssert("!logPosition.isEmpty()", __FILE__, __LINE__);
            return false;
        }
        const QString position = QString::fromLatin1(logPosition);
        if (dav) {
            if (position.contains(QLatin1Char('_'))) {
                KL_CRITICAL << "_ not supported for WebDAV!";
                return false;
            }
            quint64 pageSize = 0;
            if (!davLogPageSize(download->getSpaceID(), pageSize))
                return false;
            bool ok = false;
            const quint64 number = position.toULongLong(&ok);
            if (!ok) {
                criticalAssert("ok", __FILE__, __LINE__);
                return false;
            }
            appendPath(url, QStringLiteral("log/%1L/%2M").arg(number / pageSize).arg(number % pageSize));
            object.reset(newTransferObject(2));
            start = 0;
            expected = 0;
        } else if (url.getType() != CTransferUrl2::eKL2 && url.getType() != CTransferUrl2::eKLP) {
            KL_CRITICAL << "unsupported logical protocol type" << url.getType();
            return false;
        } else if (!position.contains(QLatin1Char('_'))) {
            KL_CRITICAL << "no _ not supported for KL2!";
            return false;
        } else if (!prepareKL2MessageSource(position, url, object, start)) {
            return false;
        } else {
            expected = qint64(messageSize);
            blockSize = messageSize;
        }
    }
    if (!url.isValid()) {
        criticalAssert("transferURL.isValid()", __FILE__, __LINE__);
        return false;
    }
    if (!object) {
        KL_CRITICAL << "No Transfer-Object!";
        return false;
    }
    if (!object->init(start, destination, expected)) {
        KL_CRITICAL << "Could not initialize blob.";
        return false;
    }
    CDownload* operation = nullptr;
    if (dav)
        operation = new CSpecialDAVDownload(object.release(), protocol.release(), url, qint64(blockSize),
                                            download->getJobID());
    else
        operation = new CDownload(object.release(), protocol.release(), url, blockSize, download->getJobID(),
                                  quint64(resume), false);
    wireOperation(operation, eDownloadKind);
    download->setDownload(operation);
    return true;
}

bool CTransferManager::prepareBlobDelete(const QSharedPointer<ATransferCommand>& command)
{
    auto* deletion = qobject_cast<CTransferCommandDeleteBlob*>(command.data());
    if (!deletion)
        return false;
    const QString globalID = deletion->getGlobalID();
    if (globalID.isEmpty()) {
        criticalAssert("!command->getGlobalID().isEmpty()", __FILE__, __LINE__);
        return false;
    }
    CTransferUrl2 url = deletion->getTransferURL();
    if (deletion->isPublic()) {
        if (url.getType() == CTransferUrl2::eDAV || !CSafePathComponent::isSafe(globalID)) {
            KL_CRITICAL << "refusing public delete" << quoted(globalID);
            return false;
        }
        appendPath(url, QStringLiteral("public/") + globalID);
    } else {
        setBlobPath(url, globalID);
    }
    if (!url.isValid()) {
        criticalAssert("transferURL.isValid()", __FILE__, __LINE__);
        return false;
    }
    AProtocol* protocol = AProtocol::getProtocol(url);
    if (!protocol) {
        KL_CRITICAL << "No Protocol-Object!";
        return false;
    }
    auto* operation = new CDelete(protocol, url, deletion->getJobID());
    wireOperation(operation, eDeleteKind);
    deletion->setDelete(operation);
    return true;
}

bool CTransferManager::isRestoreNecessary(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset)
{
    return catchAndLog("isRestoreNecessary failed.", true, [&] {
        QString position;
        if (!getDBAPI()->getLogPosition(quint32(spaceID), position))
            return true;
        if (position.isEmpty())
            position = QStringLiteral("0:0");
        const QStringList parts = position.split(QLatin1Char(':'));
        if (parts.size() != 2) {
            KL_CRITICAL << "Could not split logPosition: " << quoted(position);
            return true;
        }
        const quint64 storedPage = parts.at(0).toULongLong();
        const quint64 storedOffset = parts.at(1).toULongLong();
        // One position: the offset only counts within the same page.
        if (storedPage > page || (storedPage == page && storedOffset > offset))
            return true;
        emit doCorrectRestoreID(quint32(spaceID), restoreID);
        return false;
    });
}

// ---- the run loop ---------------------------------------------------------------------------------------

bool CTransferManager::startCommand(const QSharedPointer<ATransferCommand>& command, bool upload)
{
    if (m_RetryTimerID) {
        killTimer(m_RetryTimerID);
        m_RetryTimerID = 0;
    }
    command->setFailed(false);
    CSlotManager::instance()->getSlot(command->getJobID());
    command->start();
    KL_DEBUG << (upload ? "Upload gestartet!" : "Download gestartet!") << command->getJobID()
             << command->getTransferID() << quoted(command->getGlobalID());
    return true;
}

void CTransferManager::start()
{
    if (m_RunState.loadAcquire() == 1) {
        KL_WARNING << "got start in shutdown process";
        return;
    }
    if (m_RunState.loadAcquire() == 2)
        return;
    CJobContainer* jobs = CJobContainer::instance();
    for (;;) {
        if (CSlotManager::instance()->getFreeSlotCount() < 1 || m_SyncState != CNetworkState::eSyncOn)
            return;
        QSharedPointer<ATransferCommand> command = jobs->getUpload();
        bool upload = true;
        if (!command) {
            command = jobs->getNextDownload();
            upload = false;
        }
        if (!command)
            command = jobs->getNextDelete();
        if (!command) {
            if (jobs->getJobCount() > 0 && CSlotManager::instance()->getActiveSlotCount() == 0)
                armRetryTimer();
            return;
        }
        if (command->isEmpty()) {
            bool prepared = false;
            switch (command->getCommandType()) {
            case ATransferCommand::eSendMessages:
                prepared = prepareMessageUpload(command);
                break;
            case ATransferCommand::eUploadBlob:
                prepared = command->isPublic() ? preparePublicUpload(command) : prepareBlobUpload(command);
                break;
            case ATransferCommand::eDownload:
                prepared = prepareBlobDownload(command);
                break;
            case ATransferCommand::eDeleteBlob:
                prepared = prepareBlobDelete(command);
                break;
            default:
                break;
            }
            if (!prepared) {
                markFailed(command.data());
                emit doTransferMessage(eFailedToPrepare, command->getGlobalID(), command->getSpaceID(),
                                       retryNumber(*command), kMaxRetries);
                // The pass ends here; with nothing running, only the timer
                // would ever bring the queue back.
                if (CSlotManager::instance()->getActiveSlotCount() == 0)
                    armRetryTimer();
                return;
            }
        }
        startCommand(command, upload);
    }
}

void CTransferManager::armRetryTimer()
{
    if (m_RetryTimerID)
        return;
    // Packages of a WebDAV depot wait for each other's free log position.
    const bool davPackages = CJobContainer::instance()->getWebDAVMessageUploadCount() > 1;
    m_RetryTimerID = startTimer(davPackages ? m_RetryIntervalMs : m_LongRetryIntervalMs);
}

void CTransferManager::armPauseTimer(qint64 retryAt)
{
    if (retryAt <= 0 || (m_PauseTimerID && m_PauseDueAt <= retryAt))
        return;
    if (m_PauseTimerID)
        killTimer(m_PauseTimerID);
    const qint64 wait = qMax<qint64>(0, retryAt - ATransferCommand::monotonicMs());
    // A coarse timer may fire a little early; one more millisecond and the
    // transfer is surely past its rest when the pass runs.
    m_PauseTimerID = startTimer(int(qMin<qint64>(wait + 1, INT_MAX)), Qt::PreciseTimer);
    m_PauseDueAt = retryAt;
}

void CTransferManager::timerEvent(QTimerEvent* event)
{
    QMutexLocker lock(&m_Mutex);
    if (event->timerId() == m_PauseTimerID) {
        killTimer(m_PauseTimerID);
        m_PauseTimerID = 0;
        m_PauseDueAt = 0;
        start();
        armPauseTimer(CJobContainer::instance()->nextRetryAt());
        return;
    }
    if (event->timerId() == m_ReleaseTimerID) {
        releaseAndReportHeldSpaces();
        start();
        return;
    }
    if (event->timerId() == m_RetryTimerID) {
        killTimer(m_RetryTimerID);
        m_RetryTimerID = 0;
        CJobContainer::instance()->resetAll();
        start();
    }
}

void CTransferManager::initialize()
{
    CSlotManager::instance()->setMaxSlots(CNetworkSettings::instance()->getPorts());
    m_SyncState = CNetworkState::instance()->getSyncState();
    initLogPoller();
    emit doSendTransferManagerInitialized();
}

void CTransferManager::onListHandlerStarted()
{
    QMutexLocker lock(&m_Mutex);
    initialize();
    start();
}

void CTransferManager::onNewJobs()
{
    QMutexLocker lock(&m_Mutex);
    start();
}

void CTransferManager::onLogPollerChanged(bool polling)
{
    QMutexLocker lock(&m_Mutex);
    if (!polling)
        start();
    emit doStartPolling(polling);
}

void CTransferManager::onSyncNow(bool userRequest)
{
    QMutexLocker lock(&m_Mutex);
    CJobContainer::instance()->resetAll();
    if (m_RetryTimerID) {
        killTimer(m_RetryTimerID);
        m_RetryTimerID = 0;
    }
    if (userRequest) {
        // Whoever presses Synchronize wants the transfers now, not after their rest.
        CJobContainer::instance()->endPauses();
        releaseAndReportHeldSpaces();
    }
    start();
}

void CTransferManager::onSyncStateChanged(CNetworkState::ESyncState state)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Online State changed: " << int(state);
    if (m_RetryTimerID) {
        killTimer(m_RetryTimerID);
        m_RetryTimerID = 0;
    }
    m_SyncState = state;
    if (state == CNetworkState::eSyncOn) {
        initialize();
        releaseAndReportHeldSpaces();
        emit doSyncStateChanged(true);
        start();
        return;
    }
    emit doSyncStateChanged(false);
    CJobContainer::instance()->clearAll();
    CSlotManager::instance()->clear();
}

void CTransferManager::onSpaceSyncActiv(bool active, quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Sync State changed (" << (active ? "true" : "false") << "): " << spaceID;
    emit doSpaceSyncStateChanged(spaceID, active);
    if (active)
        CJobContainer::instance()->resumeSpace(spaceID);
    else
        CJobContainer::instance()->abortSpace(spaceID);
    if (m_SyncState == CNetworkState::eSyncOn)
        start();
}

void CTransferManager::onAbortAll()
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onAbortAll";
    if (m_RetryTimerID) {
        killTimer(m_RetryTimerID);
        m_RetryTimerID = 0;
    }
    CJobContainer::instance()->clearAll();
    CSlotManager::instance()->clear();
    if (m_SyncState == CNetworkState::eSyncOn) {
        initialize();
        emit doRestart();
        emit doReInit();
        start();
    }
}

void CTransferManager::onRemoveTransfersForSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    CJobContainer::instance()->removeTransfersForSpace(spaceID);
    start();
}

void CTransferManager::onTermination()
{
    QMutexLocker lock(&m_Mutex);
    m_RunState.fetchAndStoreOrdered(1);
    KL_DEBUG << "terminate";
    terminate();
}

void CTransferManager::terminate()
{
    emit doTermination();
    // Unfinished transfers keep their rows; the next start loads them again.
    CJobContainer::instance()->clearAll();
    CSlotManager::instance()->clear();
    terminateLogPoller();
    KL_DEBUG << "processing eventloop";
    m_RunState.fetchAndStoreOrdered(2);
}

// ---- completion -----------------------------------------------------------------------------------------

void CTransferManager::onUploadFinished(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Upload finished " << jobID;
    const bool completed = catchAndLog("onUploadFinished failed.", [&] {
        const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getUploadByJobID(jobID);
        if (!command) {
            KL_CRITICAL << "Could not find Command!";
            return;
        }
        // A finished upload keeps its in-transfer mark until the job manager,
        // in its own thread, takes it out of the container: the pass at the
        // end of this slot would otherwise hand it out and upload it again.
        // Only the ends that leave it unfinished clear the mark.
        const quint32 spaceID = command->getSpaceID();
        if (removeHeldSpace(spaceID)) {
            CJobContainer::instance()->setOnHoldForSpace(spaceID, false, {});
            reportQueuedTransfers(spaceID);
        }
        m_UploadKeepActive.remove(spaceID);
        if (command->getCommandType() == ATransferCommand::eUploadBlob) {
            QString spaceGlobalID;
            if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
                KL_CRITICAL << "Could not get GlobalID " << spaceID;
                command->setInTransfer(false);
                return;
            }
            auto* event = new CEventUploadFinished;
            event->setGlobalSpaceID(spaceGlobalID);
            event->setVersionId(command->getGlobalID());
            event->setSpaceID(spaceID);
            event->addConnections(receivers(SIGNAL(doNewEventForHistory(AEvent*))));
            emit doNewEventForHistory(event);
            IGuardedEmit::releaseConnection(event);
            emit doRemoveTransferEntry(command->getGlobalID());
            getDBAPI()->deleteTransferOut(spaceID, quint32(command->getTransferID()));
            if (command->isPublic())
                CFSOperations().deleteFile(command->getLocalPath(), false);
            emit doNewTransferCount(1, false, jobID);
        } else if (command->getCommandType() == ATransferCommand::eSendMessages) {
            auto* package = static_cast<CTransferCommandSendMessages*>(command.data());
            emit doTransferMessage(eLogReadFinished, command->getGlobalID(), spaceID, 0, 0);
            if (!getDBAPI()->updateTransferOutState(777, command->getTransferID()))
                KL_CRITICAL << "Could not updateTransferOutState!";
            const QString source = CGlobalData::instance()->getTransferOutFolder(spaceID, true) + command->getGlobalID();
            const QString target =
                CGlobalData::instance()->getTransferInFolder(spaceID, true) + command->getGlobalID() + "M_uploaded";
            CFSOperations fs;
            const ITransfer* operation = command->getOperation();
            if (operation && operation->isDAV()) {
                // The depot's log holds the package; nothing here marks it as ours.
                KL_DEBUG << "Deleting: " << source;
                if (!fs.deleteFile(source, false))
                    KL_CRITICAL << "Could not delete " << source;
            } else if (fs.fileExists(source)) {
                QDir().mkpath(QFileInfo(target).path());
                if (!fs.moveFile(source, target, true, true) && !fs.deleteFile(source, false))
                    KL_CRITICAL << "Could not delete " << source;
            } else {
                KL_WARNING << "Could not move to transferin: " << source;
            }
            emit newMessageFileUploaded(quint32(command->getTransferID()), spaceID, command->getGlobalID());
            emit doSyncSpaceNow(spaceID);
            emit doEventOutFinished(package->getEventCount());
            emit doNewTransferCount(4, false, jobID);
        } else {
            KL_CRITICAL << "Unsupported Command-Type for Upload-Finished: " << command->getCommandType();
            command->setInTransfer(false);
        }
    });
    if (!completed)
        retryUnfinished(CJobContainer::instance()->getUploadByJobID(jobID));
    CSlotManager::instance()->releaseSlot(jobID);
    start();
}

void CTransferManager::onDownloadFinished(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Download finished " << jobID;
    const bool completed = catchAndLog("onDownloadFinished failed.", [&] {
        const QSharedPointer<ATransferCommand> found = CJobContainer::instance()->getDownloadByJobID(jobID);
        if (!found)
            return;
        auto* command = static_cast<CTransferCommandDownloadBlob*>(found.data());
        const quint32 spaceID = command->getSpaceID();
        const QString globalID = command->getGlobalID();
        if (removeHeldSpace(spaceID)) {
            CJobContainer::instance()->setOnHoldForSpace(spaceID, false, {});
            reportQueuedTransfers(spaceID);
        }
        m_DownloadKeepActive.remove(spaceID);
        if (command->isMessage()) {
            getDBAPI()->deleteTransferLoadEntry(spaceID, globalID.toLatin1());
            emit newMessageFile(quint32(command->getTransferID()), spaceID, globalID, true);
            emit doTransferMessage(eLogReadFinished, globalID, spaceID, 0, 0);
            emit doNewTransferCount(2, false, jobID);
            return;
        }
        QString spaceGlobalID;
        if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
            KL_CRITICAL << "Could not get GlobalID " << spaceID;
            // Left in transfer it would never run again.
            markFailed(command);
            return;
        }
        const QString temporary = CArchiveManager::getTempPath(true, true) + globalID;
        const QString target = CArchiveManager::getBlobPath(spaceGlobalID, blobPrefix(globalID), true, true) + globalID;
        CFSOperations fs;
        const qint64 size = QFileInfo(temporary).size();
        auto retryLater = [&](TTransferMessage message) {
            if (command->getRetries() < 0)
                command->setRetries(kMaxRetries);
            command->setResetRetriesOnProgress(false);
            command->setInTransfer(false);
            emit doTransferMessage(message, globalID, spaceID, 0, 0);
        };
        if (qint64(command->getBlobSize()) != -1 && qint64(command->getBlobSize()) != size) {
            if (size == 0)
                KL_CRITICAL << "0-Blob: " << temporary;
            else
                KL_CRITICAL << "Blob too small: " << size << command->getBlobSize();
            fs.deleteFile(temporary, false);
            retryLater(eBlobTooSmall);
            return;
        }
        bool placed = true;
        if (!fs.fileExists(target))
            placed = fs.moveFile(temporary, target, true, false);
        else if (QFileInfo(target).size() != size)
            placed = fs.moveFile(temporary, target, true, true);
        else
            fs.deleteFile(temporary, false);
        if (!placed) {
            KL_CRITICAL << "Could not move " << temporary << " to " << target;
            retryLater(eUnknownNetworkError);
            return;
        }
        auto* event = new CEventDownloadFinished;
        event->setVersionId(globalID);
        event->setSpaceID(spaceID);
        event->setGlobalSpaceID(spaceGlobalID);
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        quint32 eventID = 0;
        if (!getDBAPI()->insertEventIn(spaceID, bytes, eventID, 0, event->getCreatorDeviceId().toLatin1(),
                                       transferNames::kEventInWaiting)) {
            // Without the stored event nothing would ever say the blob is here:
            // the row stays, and the next attempt finds the blob in place.
            KL_CRITICAL << "Failed to insert Event in";
            IGuardedEmit::releaseConnection(event);
            markFailed(command);
            command->clearOperation();
            return;
        }
        emit doEventInStarted(CEventDownloadFinished::kClassType);
        event->setEventID(eventID);
        event->addConnections(receivers(SIGNAL(doNewEvent(AEvent*))));
        emit doNewEvent(event);
        IGuardedEmit::releaseConnection(event);
        emit doRemoveTransferEntry(globalID);
        getDBAPI()->deleteTransferLoadEntry(spaceID, globalID.toLatin1());
        emit doNewTransferCount(2, false, jobID);
    });
    if (!completed)
        retryUnfinished(CJobContainer::instance()->getDownloadByJobID(jobID));
    CSlotManager::instance()->releaseSlot(jobID);
    start();
}

void CTransferManager::retryUnfinished(const QSharedPointer<ATransferCommand>& command)
{
    // The row is still there: run the transfer again with a fresh operation
    // rather than leave it marked as running.
    if (!command)
        return;
    markFailed(command.data());
    command->clearOperation();
}

void CTransferManager::onDeleteFinished(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Delete finished " << jobID;
    catchAndLog("onDeleteFinished failed.", [&] {
        const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getDeleteByJobID(jobID);
        if (!command)
            return;
        getDBAPI()->deleteTransferDeleteEntry(command->getSpaceID(), command->getGlobalID().toLatin1());
        emit doNewTransferCount(16, false, jobID);
    });
    CSlotManager::instance()->releaseSlot(jobID);
    start();
}

// ---- progress and failures ------------------------------------------------------------------------------

void CTransferManager::onUploadProgress(quint64 jobID, qint64 done, qint64 total)
{
    QMutexLocker lock(&m_Mutex);
    const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getUploadByJobID(jobID);
    if (!command)
        return;
    renewRetriesOnNewGround(command.data(), done);
    emit doSetTransferProgress(command->getGlobalID(), 0, total, done);
}

void CTransferManager::onDownloadProgress(quint64 jobID, qint64 done, qint64 total)
{
    QMutexLocker lock(&m_Mutex);
    const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getDownloadByJobID(jobID);
    if (!command)
        return;
    renewRetriesOnNewGround(command.data(), done);
    emit doSetTransferProgress(command->getGlobalID(), 0, total, done);
}

void CTransferManager::renewRetriesOnNewGround(ATransferCommand* command, qint64 done)
{
    // Only bytes no attempt had reached before renew the attempts: an upload
    // sent again from its start after a failed check, or a block sent again
    // after a time-out, would otherwise keep a transfer that never succeeds
    // going for ever.
    if (!command->noteProgress(done) || !command->isResetRetriesOnProgress())
        return;
    command->setRetries(kMaxRetries);
    command->setPauseStep(0);
}

quint32 CTransferManager::retryNumber(const ATransferCommand& command)
{
    return quint32(kMaxRetries - qMax(0, command.getRetries()));
}

void CTransferManager::markFailed(ATransferCommand* command)
{
    command->setFailed(true);
    command->setInTransfer(false);
    if (command->getRetries() < 0)
        command->setRetries(kMaxRetries);
    const int step = command->getPauseStep() + 1;
    command->setPauseStep(step);
    const qint64 pause = CTransferFailurePolicy::retryPauseMs(step, m_FirstRetryPauseMs, m_RetryPauseLimitMs);
    command->setRetryAt(pause > 0 ? ATransferCommand::monotonicMs() + pause : 0);
    KL_DEBUG << "next attempt of" << quoted(command->getGlobalID()) << "in" << pause << "ms";
    armPauseTimer(command->getRetryAt());
}

void CTransferManager::finishAttempt(quint64 jobID)
{
    CSlotManager::instance()->releaseSlot(jobID);
    start();
}

// The failure slots are in CTransferManagerFailures.cpp.

void CTransferManager::onProxyAuthenticationFailed()
{
    QMutexLocker lock(&m_Mutex);
    CJobContainer::instance()->clearAll();
    CSlotManager::instance()->clear();
    emit doProxyAuthenticationFailed();
}

void CTransferManager::onShowInBrowser(QString url)
{
    emit doShowInBrowser(url);
}

void CTransferManager::onCorrectRestoreID(quint64 jobID, quint64 restoreID, quint64 page, quint64 offset)
{
    CJobContainer* jobs = CJobContainer::instance();
    QSharedPointer<ATransferCommand> command = jobs->getUploadByJobID(jobID);
    if (!command)
        command = jobs->getDownloadByJobID(jobID);
    if (!command)
        command = jobs->getDeleteByJobID(jobID);
    if (command) {
        command->setInTransfer(false);
        command->setFailed(true);
        command->setRetries(0);
        if (isRestoreNecessary(command->getSpaceID(), restoreID, page, offset))
            emit doTransferMessage(eRestoreNecessary, command->getGlobalID(), command->getSpaceID(), 0, 0);
    }
    QMutexLocker lock(&m_Mutex);
    finishAttempt(jobID);
}
