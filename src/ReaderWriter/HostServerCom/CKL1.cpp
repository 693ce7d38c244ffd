#include "ReaderWriter/HostServerCom/CKL1.h"

#include <QFileInfo>

#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CKL1LogLine.h"
#include "ReaderWriter/HostServerCom/CLogAppendCheck.h"
#include "ReaderWriter/HostServerCom/storeTransferOutPosition.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CKL1)

CKL1::CKL1()
    : CPrototype<CKL1, 0, AHostServerLog, ALogicalProtocol>(eRollBackTransferObject)
{
}

CKL1::CKL1(const CKL1& other)
    : CPrototype<CKL1, 0, AHostServerLog, ALogicalProtocol>(other)
{
}

CKL1::~CKL1()
{
    releasePart(m_TransferObject, eDeleteNow);
    releasePart(m_Protocol, eDeleteNow);
}

void CKL1::init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
                quint64 transferID, CDBSpaceModelAPI* db)
{
    m_TransferID = transferID;
    m_DBSpaceModelAPI = db;
    initJob(protocol, transferObject, spaceUrl, logCount, globalID, blockSize, jobID);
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
    CTransferUrl2 url;
    if (checkedLogURL(m_LogCount, url, "transferUrl.isValid()"))
        requestBlock(url);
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
    CTransferUrl2 url;
    if (!checkedLogURL(QStringLiteral("last"), url, "transferUrl.isValid()"))
        return;
    KL_DEBUG << "Looking for the line of the unanswered append:" << m_JobID;
    m_CheckingAppend = true;
    m_CheckStage = 0;
    m_Protocol->download(0, 1, url, false);
}

bool CKL1::tailHoldsLine(const QByteArray& tail, const QByteArray& line)
{
    return tail.startsWith(line) || CLogAppendCheck::holds(tail, '\n' + line);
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
        const QString fileName = messageFilePath(messageID);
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
            requestBlock(m_MessageURL);
            return true;
        }
        KL_DEBUG << "File exists: " << quoted(marker);
        emit doNewMessage(id, messageID + QStringLiteral("_uploaded"), CKL1LogLine::kIDLength + 1, QByteArray());
        emit doTransferFinished(m_JobID);
    }
    return false;
}

bool CKL1::replyWanted(ITransferData* data)
{
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
        return false;
    }
    if (!data) {
        KL_CRITICAL << "Empty Signal!! " << m_JobID;
        emit doNextTransfer(false);
        return false;
    }
    return true;
}

void CKL1::onFinished(ITransferData* data)
{
    if (!replyWanted(data))
        return;
    if (m_CheckingAppend) {
        if (data->getType() != ITransferData::eHostServer) {
            IGuardedEmit::releaseConnection(data);
            endWithFailure();
            return;
        }
        const auto* reply = static_cast<CHostServerTransferData*>(data);
        const QByteArray body = reply->m_Data;
        const QByteArray lengthText = reply->m_Length;
        IGuardedEmit::releaseConnection(data);
        onAppendCheckReply(body, lengthText, logLine(), getLogURL(QStringLiteral("last")), &CKL1::tailHoldsLine);
        return;
    }
    if (m_Verifying) {
        // Any answer to the one-byte request: the package is on the server.
        m_AppendingLogLine = true;
        IGuardedEmit::releaseConnection(data);
        m_Protocol->login(m_SpaceURL);
        return;
    }
    const CHostServerTransferData* reply = hostServerReply(data);
    if (!reply)
        return;
    const QByteArray lengthText = reply->m_Length;
    const QByteArray body = reply->m_Data;
    IGuardedEmit::releaseConnection(data);
    quint64 total = 0;
    if (!parsedLength(lengthText, total))
        return;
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
        requestBlock(getLogURL(m_ReadingLastLog ? QStringLiteral("last") : m_LogCount));
        return;
    }
    // An empty reply after full blocks: the part ended exactly at a block
    // boundary, and its lines are consumed like those of a short block.
    if (n > 0 || m_LogBlocksPending) {
        m_LogBlocksPending = false;
        if (m_ReadingLastLog) {
            CTransferUrl2 url;
            if (checkedLogURL(m_LogCount, url, "transferUrl.isValid()"))
                readPageAgain(url);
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
        requestBlock(m_MessageURL);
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
    if (settleInternalError(error))
        return;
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
        if (!endMissedPage())
            consumeBufferedLines();
        return;
    }
    m_ReadingLastLog = true;
    CTransferUrl2 url;
    if (checkedLogURL(QStringLiteral("last"), url, "transferUrl.isValid()"))
        requestBlock(url);
}

void CKL1::onLoginSuccessful(ITransferData* data)
{
    if (!replyWanted(data))
        return;
    const CHostServerTransferData* login = hostServerReply(data);
    if (!login)
        return;
    CHostServerTransferData* request = nextRequest(login->m_Session, login->m_KeyCode);
    m_Session = login->m_Session;
    IGuardedEmit::releaseConnection(data);

    if (m_Verifying) {
        appendLogLine(request);
        return;
    }
    if (m_Appending) {
        CTransferUrl2 messageUrl;
        if (blocksLeft(request, messageUrl))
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

bool CKL1::blocksLeft(ITransferData* held, CTransferUrl2& messageUrl)
{
    if (!checkPackage(messageUrl)) {
        IGuardedEmit::releaseConnection(held);
        return false;
    }
    if (m_TransferObject->isAtEnd() && m_TransferObject->getSize() != 0) {
        IGuardedEmit::releaseConnection(held);
        verifyUpload(messageUrl);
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
    CTransferUrl2 url;
    if (!checkedLogURL(QStringLiteral("last"), url, "transferUrl.isValid()")) {
        IGuardedEmit::releaseConnection(request);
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
    if (!blocksLeft(data, messageUrl))
        return;
    if (!data) {
        criticalAssert("data", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    const CHostServerTransferData* reply = hostServerReply(data);
    if (!reply)
        return;
    // An upload reply names no session: the blocks of one upload all belong
    // to the session of its log-in.
    CHostServerTransferData* request = nextRequest(m_Session, reply->m_KeyCode);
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
