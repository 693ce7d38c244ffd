#include "ReaderWriter/HostServerCom/CKL1.h"

#include <QFileInfo>

#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CKL1LogLine.h"
#include "ReaderWriter/HostServerCom/CLogAppendCheck.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"
#include "ReaderWriter/HostServerCom/storeTransferOutPosition.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CKL1)

CKL1::CKL1() = default;

CKL1::CKL1(const CKL1& other)
    : CPrototype<CKL1, 0, ALogicalProtocol, ALogicalProtocol>(other)
{
}

CKL1::~CKL1()
{
    if (m_TransferObject) {
        disconnect(m_TransferObject, nullptr, this, nullptr);
        delete m_TransferObject;
    }
    if (m_Protocol) {
        disconnect(m_Protocol, nullptr, this, nullptr);
        delete m_Protocol;
    }
}

void CKL1::init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
                quint64 transferID, CDBSpaceModelAPI* db)
{
    m_Protocol = protocol;
    m_TransferObject = transferObject;
    m_SpaceURL = spaceUrl;
    m_LogCount = logCount;
    m_GlobalID = globalID;
    m_BlockSize = blockSize;
    m_JobID = jobID;
    m_TransferID = transferID;
    m_DBSpaceModelAPI = db;
    m_StartPosition = transferObject ? quint64(transferObject->getPosition()) : 0;
    const bool connRes = connectProtocol(this, protocol) && connectTransferObject(this, transferObject);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

bool CKL1::isDAV() const
{
    return m_Protocol ? m_Protocol->isDAV() : false;
}

void CKL1::abort()
{
    m_Aborted = true;
    if (m_TransferObject)
        m_TransferObject->rollback();
    if (m_Protocol)
        m_Protocol->abort();
}

void CKL1::endWithFailure()
{
    m_Failed = true;
    emit doTransferFailed(m_JobID);
    if (!m_Appending)
        emit doNextTransfer(false);
}

CTransferUrl2 CKL1::getLogURL(const QString& logCount) const
{
    if (logCount.isEmpty()) {
        criticalAssert("!logCount.isEmpty()", __FILE__, __LINE__);
        return CTransferUrl2();
    }
    CTransferUrl2 url(m_SpaceURL);
    CPath path = url.getPath();
    path += CPath(QStringLiteral("protolog/"));
    path += CPath(QStringLiteral("%1.log").arg(logCount));
    url.setPath(path);
    return url;
}

CTransferUrl2 CKL1::getMessageURL(const QString& fileName) const
{
    if (fileName.isEmpty()) {
        criticalAssert("!fileName.isEmpty()", __FILE__, __LINE__);
        return CTransferUrl2();
    }
    CTransferUrl2 url(m_SpaceURL);
    CPath path = url.getPath();
    path += CPath(QStringLiteral("messages/"));
    path += CPath(fileName.endsWith(QLatin1Char('M')) ? fileName : QStringLiteral("%1M").arg(fileName));
    url.setPath(path);
    return url;
}

QList<QByteArray> CKL1::splitLines()
{
    if (!m_TransferObject) {
        criticalAssert("transferObject", __FILE__, __LINE__);
        return {};
    }
    QByteArray buffered;
    m_TransferObject->getBuffer(0, buffered);
    return CKL1LogLine::split(buffered);
}

void CKL1::getLog()
{
    m_Aborted = false;
    m_Failed = false;
    const CTransferUrl2 url = getLogURL(m_LogCount);
    if (!url.isValid()) {
        criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, url, false);
}

void CKL1::putLog()
{
    m_Aborted = false;
    m_Failed = false;
    m_Appending = true;
    // A job started again checks the package on the server again: whatever
    // step timed out before is not known to have happened.
    m_Verifying = false;
    m_AppendingLogLine = false;
    m_CheckingAppend = false;
    if (m_AppendUnknown) {
        checkAppend();
        return;
    }
    m_Protocol->login(m_SpaceURL);
}

QByteArray CKL1::logLine() const
{
    return QFileInfo(m_TransferObject->getFilePath()).fileName().toLatin1() + "M\n";
}

void CKL1::checkAppend()
{
    const CTransferUrl2 url = getLogURL(QStringLiteral("last"));
    if (!url.isValid()) {
        criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    KL_DEBUG << "Looking for the line of the unanswered append:" << m_JobID;
    m_CheckingAppend = true;
    m_CheckStage = 0;
    m_Protocol->download(0, 1, url, false);
}

void CKL1::onAppendCheckReply(const QByteArray& body, quint64 total)
{
    const QByteArray line = logLine();
    if (m_CheckStage == 0) {
        if (total < quint64(line.size())) {
            appendAfterCheck();
            return;
        }
        const QPair<quint64, quint64> tail = CLogAppendCheck::tailRange(total, line.size());
        m_CheckStage = 1;
        m_Protocol->download(tail.first, tail.second, getLogURL(QStringLiteral("last")), false);
        return;
    }
    // A line starts the log or follows a newline.
    const bool stored = body.startsWith(line) || CLogAppendCheck::holds(body, '\n' + line);
    if (!stored) {
        appendAfterCheck();
        return;
    }
    KL_DEBUG << "The unanswered append had been stored:" << m_JobID;
    m_CheckingAppend = false;
    m_AppendUnknown = false;
    emit doTransferFinished(m_JobID);
}

void CKL1::appendAfterCheck()
{
    m_CheckingAppend = false;
    m_AppendUnknown = false;
    m_Protocol->login(m_SpaceURL);
}

bool CKL1::processKL1Log()
{
    const bool strict = CIniFileSettings::instance()->getParseKL1LogStrict();
    const quint32 id = quint32(m_JobID & 0xFFFFFFFFu);
    while (!m_Lines.isEmpty()) {
        const QByteArray line = m_Lines.first();
        KL_DEBUG << "Downloading " << quoted(QString::fromLatin1(line));
        const CKL1LogLine::TKind kind = CKL1LogLine::classify(line, strict);
        if (kind == CKL1LogLine::eEmpty) {
            m_Lines.removeFirst();
            continue;
        }
        if (kind == CKL1LogLine::eWrongLength || kind == CKL1LogLine::eNotAnID) {
            if (kind == CKL1LogLine::eWrongLength) {
                KL_CRITICAL << "Ungueltige GlobalID!";
            }
            if (strict) {
                // The line stays: the stored position stops in front of it.
                KL_CRITICAL << "Strict Parsing - Abort!";
                return false;
            }
            emit doNewMessage(id, QString(), quint64(line.size()) + 1, QByteArray());
            m_Lines.removeFirst();
            continue;
        }
        const QString messageID = QString::fromLatin1(line);
        m_MessageURL = getMessageURL(messageID);
        if (!m_MessageURL.isValid())
            criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        const QString folder = QFileInfo(m_TransferObject->getFilePath()).path();
        QString fileName = folder;
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            fileName += QLatin1Char('/');
        fileName += messageID;
        if (!CSafePathComponent::isInside(folder, fileName)) {
            KL_CRITICAL << "Message name refused: " << quoted(messageID);
            if (strict) {
                KL_CRITICAL << "Strict Parsing - Abort!";
                return false;
            }
            emit doNewMessage(id, QString(), quint64(line.size()) + 1, QByteArray());
            m_Lines.removeFirst();
            continue;
        }
        m_TransferObject->init(0, fileName, 0);
        m_TransferObject->reset();
        m_DownloadingMessage = true;
        m_Lines.removeFirst();
        const QString marker = fileName + QStringLiteral("_uploaded");
        if (!QFileInfo::exists(marker)) {
            m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, m_MessageURL, false);
            return true;
        }
        KL_DEBUG << "File exists: " << quoted(marker);
        emit doNewMessage(id, messageID + QStringLiteral("_uploaded"), CKL1LogLine::kIDLength + 1, QByteArray());
        emit doTransferFinished(m_JobID);
    }
    return false;
}

void CKL1::onFinished(ITransferData* data)
{
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (!data) {
        KL_CRITICAL << "Empty Signal!! " << m_JobID;
        emit doNextTransfer(false);
        return;
    }
    if (m_CheckingAppend) {
        if (data->getType() != ITransferData::eHostServer) {
            IGuardedEmit::releaseConnection(data);
            endWithFailure();
            return;
        }
        const auto* reply = static_cast<CHostServerTransferData*>(data);
        bool ok = false;
        const quint64 total = reply->m_Length.toULongLong(&ok);
        const QByteArray body = reply->m_Data;
        IGuardedEmit::releaseConnection(data);
        if (!ok) {
            criticalAssert("ok", __FILE__, __LINE__);
            endWithFailure();
            return;
        }
        onAppendCheckReply(body, total);
        return;
    }
    if (m_Verifying) {
        // Any answer to the one-byte request: the package is on the server.
        m_AppendingLogLine = true;
        IGuardedEmit::releaseConnection(data);
        m_Protocol->login(m_SpaceURL);
        return;
    }
    if (data->getType() != ITransferData::eHostServer) {
        KL_CRITICAL << "Invalid Transferdata-Type!" << int(data->getType());
        IGuardedEmit::releaseConnection(data);
        endWithFailure();
        return;
    }
    const auto* reply = static_cast<CHostServerTransferData*>(data);
    bool ok = false;
    const quint64 total = reply->m_Length.toULongLong(&ok);
    const QByteArray body = reply->m_Data;
    IGuardedEmit::releaseConnection(data);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    if (m_DownloadingMessage)
        onMessageData(body, total);
    else
        onLogData(body);
}

void CKL1::onLogData(const QByteArray& body)
{
    if (m_ReplaceBuffer) {
        m_TransferObject->reset();
        m_ReplaceBuffer = false;
    }
    if (!m_TransferObject->addToBuffer(body)) {
        if (!m_Failed)
            endWithFailure();
        return;
    }
    const quint64 n = quint64(body.size());
    if (n == m_BlockSize) {
        m_LogBlocksPending = true;
        const CTransferUrl2 url = getLogURL(m_ReadingLastLog ? QStringLiteral("last") : m_LogCount);
        m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, url, false);
        return;
    }
    // An empty reply after full blocks: the part ended exactly at a block
    // boundary, and its lines are consumed like those of a short block.
    if (n > 0 || m_LogBlocksPending) {
        m_LogBlocksPending = false;
        if (m_ReadingLastLog) {
            const CTransferUrl2 url = getLogURL(m_LogCount);
            if (!url.isValid()) {
                criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
                endWithFailure();
                return;
            }
            m_TransferObject->init(qint64(m_StartPosition), m_TransferObject->getFilePath(), 0);
            m_ReadingLastLog = false;
            m_ReplaceBuffer = true;
            m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, url, false);
            return;
        }
        m_Lines += splitLines();
        m_PageComplete = true;
        if (!processKL1Log()) {
            emit doTransferFinished(m_JobID);
            emit doNextTransfer(false);
        }
        return;
    }
    if (!m_ReadingLastLog)
        emit doChangeLogPage(m_JobID);
    emit doNextTransfer(false);
}

void CKL1::onMessageData(const QByteArray& body, quint64 total)
{
    if (!m_TransferObject->addToBuffer(body)) {
        if (!m_Failed)
            endWithFailure();
        return;
    }
    if (!m_TransferObject->flush() || m_Failed) {
        // The transfer object has reported the write failure.
        return;
    }
    m_TransferObject->setSize(qint64(total));
    const quint64 n = quint64(body.size());
    if (n == m_BlockSize) {
        m_Received += n;
        emit doTransferProgress(m_JobID, qint64(m_Received), qint64(total));
        m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, m_MessageURL, false);
        return;
    }
    bool restart = false;
    if (!m_TransferObject->isComplete(restart)) {
        KL_CRITICAL << "Message-Download failed!";
        if (restart) {
            KL_DEBUG << "Removing " << m_TransferObject->getFilePath();
            m_TransferObject->removeOnSource();
            emit doTransferFailed(m_JobID);
            m_Received = 0;
        }
        emit doTransferFinished(m_JobID);
        emit doNextTransfer(false);
        return;
    }
    m_Received += n;
    emit doTransferProgress(m_JobID, qint64(m_Received), qint64(total));
    m_Received = 0;
    const QFileInfo fileInfo(m_TransferObject->getFilePath());
    if (!fileInfo.exists()) {
        criticalAssert("fileInfo.exists()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    KL_DEBUG << fileInfo.fileName();
    emit doNewMessage(quint32(m_JobID & 0xFFFFFFFFu), fileInfo.fileName(), CKL1LogLine::kIDLength + 1, QByteArray());
    emit doTransferFinished(m_JobID);
    if (!processKL1Log()) {
        if (m_Lines.isEmpty() && m_PageComplete) {
            emit doChangeLogPage(m_JobID);
            m_PageComplete = false;
        }
        emit doNextTransfer(true);
    }
}

void CKL1::consumeBufferedLines()
{
    const QList<QByteArray> lines = splitLines();
    if (!lines.isEmpty()) {
        m_Lines += lines;
        m_PageComplete = false;
        if (processKL1Log())
            return;
    }
    emit doNextTransfer(false);
}

void CKL1::onInternalError(AProtocol::TInternalErrorType error)
{
    if (m_Aborted || m_Failed)
        return;
    if (m_CheckingAppend && error == AProtocol::eNotFound) {
        // No last part: the line cannot be there.
        appendAfterCheck();
        return;
    }
    // A server that answers has not stored what it refuses.
    m_AppendSent = false;
    if (error != AProtocol::eNotFound) {
        m_Failed = true;
        m_TransferObject->rollback();
        emit doTransferFailedInternal(m_JobID, error);
        emit doNextTransfer(false);
        return;
    }
    if (m_Verifying) {
        emit doTransferFailedInternal(m_JobID, AProtocol::eFatalServerError);
        return;
    }
    if (m_MoveRequested) {
        consumeBufferedLines();
        return;
    }
    if (m_DownloadingMessage) {
        m_Failed = true;
        emit doTransferFailedInternal(m_JobID, AProtocol::eCriticalLogErrorFileNotFound);
        emit doNextTransfer(false);
        return;
    }
    if (m_ReadingLastLog || m_ReplaceBuffer) {
        const quint64 position = quint64(m_TransferObject->getPosition());
        KL_DEBUG << "Vergleiche Offset " << position;
        if (position > kRotationOffset) {
            m_Protocol->login(m_SpaceURL);
            return;
        }
        if (m_ReadingLastLog) {
            emit doNextTransfer(false);
            return;
        }
        consumeBufferedLines();
        return;
    }
    m_ReadingLastLog = true;
    const CTransferUrl2 url = getLogURL(QStringLiteral("last"));
    if (!url.isValid()) {
        criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, url, false);
}

void CKL1::onLoginSuccessful(ITransferData* data)
{
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (!data) {
        KL_CRITICAL << "Empty Signal!! " << m_JobID;
        emit doNextTransfer(false);
        return;
    }
    if (data->getType() != ITransferData::eHostServer) {
        KL_CRITICAL << "Invalid Transferdata-Type!" << int(data->getType());
        IGuardedEmit::releaseConnection(data);
        endWithFailure();
        return;
    }
    const auto* login = static_cast<CHostServerTransferData*>(data);
    auto* request = new CHostServerTransferData();
    request->m_Session = login->m_Session;
    request->m_KeyCode = calculateKeyCode(login->m_KeyCode, m_SpaceURL.getPassword());
    m_Session = login->m_Session;
    IGuardedEmit::releaseConnection(data);

    if (m_Verifying) {
        appendLogLine(request);
        return;
    }
    if (m_Appending) {
        CTransferUrl2 messageUrl;
        if (!checkPackage(messageUrl)) {
            IGuardedEmit::releaseConnection(request);
            return;
        }
        if (m_TransferObject->isAtEnd() && m_TransferObject->getSize() != 0) {
            IGuardedEmit::releaseConnection(request);
            verifyUpload(messageUrl);
            return;
        }
        sendNextBlock(request, messageUrl);
        return;
    }

    const CTransferUrl2 sourceUrl = getLogURL(QStringLiteral("last"));
    const CTransferUrl2 targetUrl = getLogURL(m_LogCount);
    if (!sourceUrl.isValid() || !targetUrl.isValid()) {
        criticalAssert(sourceUrl.isValid() ? "targetUrl.isValid()" : "sourceUrl.isValid()", __FILE__, __LINE__);
        IGuardedEmit::releaseConnection(request);
        endWithFailure();
        return;
    }
    m_MoveRequested = true;
    m_Protocol->move(sourceUrl, targetUrl, 0, false, request);
}

bool CKL1::checkPackage(CTransferUrl2& messageUrl)
{
    const QFileInfo fileInfo(m_TransferObject->getFilePath());
    if (!fileInfo.exists()) {
        criticalAssert("fileInfo.exists()", __FILE__, __LINE__);
        endWithFailure();
        return false;
    }
    if (QStringLiteral("%1").arg(fileInfo.fileName()) != m_GlobalID) {
        criticalAssert("(QString(\"%1\").arg(fileInfo.fileName()) == m_GlobalID)", __FILE__, __LINE__);
        endWithFailure();
        return false;
    }
    // An empty package would be sent as an empty block again and again.
    if (m_TransferObject->getSize() == 0) {
        KL_CRITICAL << "File is empty: " << quoted(fileInfo.filePath());
        endWithFailure();
        return false;
    }
    messageUrl = getMessageURL(fileInfo.fileName());
    if (!messageUrl.isValid()) {
        criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return false;
    }
    return true;
}

void CKL1::sendNextBlock(ITransferData* request, const CTransferUrl2& messageUrl)
{
    const qint64 position = m_TransferObject->getPosition();
    KL_DEBUG << "seekPos: " << position << m_JobID;
    m_Block.clear();
    m_TransferObject->getBuffer(qint64(m_BlockSize), m_Block);
    if (m_Failed) {
        IGuardedEmit::releaseConnection(request);
        return;
    }
    if (m_TransferObject->isAtEnd())
        static_cast<CHostServerTransferData*>(request)->m_MD5Check = m_TransferObject->getHash();
    m_Protocol->upload(quint64(position), m_BlockSize, messageUrl, request, m_Block);
}

void CKL1::verifyUpload(const CTransferUrl2& messageUrl)
{
    m_Verifying = true;
    KL_DEBUG << "Verifiziere Upload...";
    m_Protocol->download(0, 1, messageUrl, false);
}

void CKL1::appendLogLine(ITransferData* request)
{
    CTransferUrl2 messageUrl;
    if (!checkPackage(messageUrl)) {
        IGuardedEmit::releaseConnection(request);
        return;
    }
    const CTransferUrl2 url = getLogURL(QStringLiteral("last"));
    if (!url.isValid()) {
        criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        IGuardedEmit::releaseConnection(request);
        endWithFailure();
        return;
    }
    const QString fileName = QFileInfo(m_TransferObject->getFilePath()).fileName();
    KL_DEBUG << "Uploading " << fileName;
    m_AppendSent = true;
    m_Protocol->upload(0, 0, url, request, logLine());
}

void CKL1::onUploadFinished(ITransferData* data)
{
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    m_Verifying = false;
    if (m_AppendingLogLine) {
        m_AppendingLogLine = false;
        m_AppendSent = false;
        IGuardedEmit::releaseConnection(data);
        emit doTransferFinished(m_JobID);
        return;
    }
    CTransferUrl2 messageUrl;
    if (!checkPackage(messageUrl)) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (m_TransferObject->isAtEnd() && m_TransferObject->getSize() != 0) {
        IGuardedEmit::releaseConnection(data);
        verifyUpload(messageUrl);
        return;
    }
    if (!data) {
        criticalAssert("data", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    if (data->getType() != ITransferData::eHostServer) {
        KL_CRITICAL << "Invalid Transferdata-Type!" << int(data->getType());
        IGuardedEmit::releaseConnection(data);
        endWithFailure();
        return;
    }
    const auto* reply = static_cast<CHostServerTransferData*>(data);
    auto* request = new CHostServerTransferData();
    // An upload reply names no session: the blocks of one upload all belong
    // to the session of its log-in.
    request->m_Session = m_Session;
    request->m_KeyCode = calculateKeyCode(reply->m_KeyCode, m_SpaceURL.getPassword());
    IGuardedEmit::releaseConnection(data);
    const qint64 position = m_TransferObject->getPosition();
    KL_DEBUG << "seekPos: " << position << m_JobID;
    emit doTransferProgress(m_JobID, position, m_TransferObject->getSize());
    storeTransferOutPosition(m_DBSpaceModelAPI, quint64(position), m_TransferID);
    sendNextBlock(request, messageUrl);
}

void CKL1::onMoveFinished()
{
    if (m_Aborted || m_Failed)
        return;
    m_Lines = splitLines();
    m_PageComplete = true;
    if (!processKL1Log())
        emit doNextTransfer(false);
}

void CKL1::onDamaged()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Damaged: " << m_JobID;
    m_Failed = true;
    emit doTransferFailed(m_JobID);
    emit doNextTransfer(false);
}

void CKL1::onWaitForSlot()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Wait for slot: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eMessageWaitForSlot);
}

void CKL1::onErrorWritingDestination()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Download failed writing Destination: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eWritingDestination);
    emit doNextTransfer(false);
}

void CKL1::onErrorReadingSource()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Upload failed reading Source: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eReadingSource);
    emit doNextTransfer(false);
}

void CKL1::onTimeOut()
{
    if (m_Aborted)
        return;
    m_TransferObject->rollback();
    KL_DEBUG << "Time Out: " << m_JobID;
    if (m_AppendSent || m_CheckingAppend)
        m_AppendUnknown = true;
    m_AppendSent = false;
    m_Aborted = true;
    m_Protocol->abort();
    emit doTimeOut(m_JobID);
    emit doNextTransfer(false);
}
