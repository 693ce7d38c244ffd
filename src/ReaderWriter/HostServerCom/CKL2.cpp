#include "ReaderWriter/HostServerCom/CKL2.h"

#include <QFileInfo>

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "ReaderWriter/HostServerCom/CLogAppendCheck.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CKL2)

namespace
{
// The global IDs the system makes have 31 characters: with the "M" they fill
// the frame's name field exactly.
constexpr int kGlobalIDLength = CKL2MessageFrame::kIDLength - 1;
} // namespace

CKL2::CKL2()
    : CPrototype<CKL2, 1, AHostServerLog, ALogicalProtocol>(eKeepTransferObject)
{
}

CKL2::CKL2(const CKL2& other)
    : CPrototype<CKL2, 1, AHostServerLog, ALogicalProtocol>(other)
{
}

CKL2::~CKL2()
{
    releasePart(m_Protocol, eDeleteLater);
    releasePart(m_TransferObject, eDeleteLater);
}

void CKL2::init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
                quint64 /*transferID*/, CDBSpaceModelAPI* /*db*/)
{
    initJob(protocol, transferObject, spaceUrl, logCount, globalID, blockSize, jobID);
    if (!connect(protocol, &AProtocol::doCorrectRestoreID, this, &CKL2::onCorrectRestoreID))
        klThrowAssert("connRes", __FILE__, __LINE__);
}

void CKL2::getLog()
{
    m_Aborted = false;
    m_Failed = false;
    if (m_TransferURL.isEmpty())
        m_TransferURL = getLogURL(m_LogCount);
    if (!m_TransferURL.isValid()) {
        criticalAssert("m_TransferURL.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    requestBlock(m_TransferURL);
}

void CKL2::putLog()
{
    m_Aborted = false;
    m_Failed = false;
    m_Appending = true;
    m_CheckingAppend = false;
    if (m_AppendUnknown) {
        checkAppend();
        return;
    }
    m_Protocol->login(m_SpaceURL);
}

void CKL2::checkAppend()
{
    if (!buildFrame(m_CheckedEntry))
        return;
    if (!checkedLogURL(QStringLiteral("last"), m_TransferURL, "m_TransferURL.isValid()"))
        return;
    KL_DEBUG << "Looking for the frame of the unanswered append:" << m_JobID;
    m_CheckingAppend = true;
    m_CheckStage = 0;
    m_Protocol->reset();
    m_Protocol->download(0, 1, m_TransferURL, false);
}

bool CKL2::replyWanted(ITransferData* data)
{
    if (!data) {
        KL_CRITICAL << "Error: no transferData" << m_JobID;
        emit doNextTransfer(false);
        return false;
    }
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
        return false;
    }
    return true;
}

void CKL2::onFinished(ITransferData* data)
{
    if (!replyWanted(data))
        return;
    const CHostServerTransferData* reply = hostServerReply(data);
    if (!reply)
        return;
    if (m_CheckingAppend) {
        const QByteArray body = reply->m_Data;
        const QByteArray lengthText = reply->m_Length;
        IGuardedEmit::releaseConnection(data);
        onAppendCheckReply(body, lengthText, m_CheckedEntry, m_TransferURL, &CLogAppendCheck::holds);
        return;
    }
    if (m_ReplaceBuffer) {
        m_TransferObject->reset();
        m_ReplaceBuffer = false;
    }
    const QByteArray body = reply->m_Data;
    const QByteArray lengthText = reply->m_Length;
    IGuardedEmit::releaseConnection(data);
    if (!m_TransferObject->addToBuffer(body)) {
        // The object has reported why through its own signals.
        if (!m_Failed)
            endWithFailure();
        return;
    }
    const quint64 n = quint64(body.size());
    quint64 total = 0;
    if (!parsedLength(lengthText, total))
        return;
    if (n == m_BlockSize) {
        m_Received += n;
        emit doTransferProgress(m_JobID, qint64(m_Received), qint64(total));
        getLog();
        return;
    }
    // An empty reply after full blocks ends the data like a short block: the
    // file ended exactly at a block boundary, and what was read counts.
    if (n != 0 || m_Received != 0) {
        m_Received += n;
        emit doTransferProgress(m_JobID, qint64(m_Received), qint64(total));
        m_Received = 0;
        if (m_ReadingLastLog) {
            if (!checkedLogURL(m_LogCount, m_TransferURL, "m_TransferURL.isValid()"))
                return;
            m_Protocol->reset();
            readPageAgain(m_TransferURL);
            return;
        }
        QByteArray buffered;
        m_TransferObject->getBuffer(0, buffered);
        m_CheckPageEnd = true;
        m_PageLength = total;
        const bool atBoundary = processKL2Log(buffered);
        m_CheckPageEnd = false;
        if (m_Failed)
            return;
        if (atBoundary)
            emit doChangeLogPage(m_JobID);
        emit doTransferFinished(m_JobID);
        emit doNextTransfer(false);
        return;
    }
    if (!m_ReadingLastLog)
        emit doChangeLogPage(m_JobID);
    emit doNextTransfer(true);
}

bool CKL2::writeMessage(const QString& idText, const QByteArray& payload, QString& reportedName)
{
    m_TransferObject->reset();
    const QString name = messageFilePath(idText);
    if (QFileInfo::exists(name + QStringLiteral("_uploaded"))) {
        reportedName = idText + QStringLiteral("_uploaded");
        return true;
    }
    m_TransferObject->init(0, name, 0);
    // A message read a second time replaces its file instead of growing it.
    if (!m_TransferObject->removeOnSource())
        return false;
    m_TransferObject->addToBuffer(payload);
    if (!m_TransferObject->flush())
        return false;
    reportedName = idText;
    return true;
}

bool CKL2::processKL2Log(QByteArray data)
{
    const quint32 id = quint32(m_JobID & 0xFFFFFFFFu);
    while (true) {
        if (data.isEmpty())
            return true;
        const QByteArray afterStart = data.mid(4);
        const CKL2MessageFrame::TFields frame = CKL2MessageFrame::take(data);
        KL_DEBUG << "Size: " << frame.size;
        KL_DEBUG << "GlobalID: " << frame.id;
        const quint64 length = quint64(frame.size) + CKL2MessageFrame::kOverhead;
        if (CKL2MessageFrame::hasValidMarkers(frame)) {
            const quint16 computed = CKL2MessageFrame::checksum(frame.id, frame.payload);
            const QString idText = CKL2MessageFrame::idText(frame.id);
            if (computed != frame.storedChecksum) {
                KL_CRITICAL << "Damaged Message, wrong Checksum: " << computed << frame.storedChecksum;
            } else {
                const QString folder = QFileInfo(m_TransferObject->getFilePath()).path();
                // A name from the log becomes a file name only as one plain
                // component inside the message folder.
                if (CSafePathComponent::isSafe(idText)
                    && CSafePathComponent::isInside(folder, folder + QLatin1Char('/') + idText)) {
                    QString reportedName;
                    if (!writeMessage(idText, frame.payload, reportedName))
                        return false;
                    emit doNewMessage(id, reportedName, length, frame.id);
                    emit doTransferFinished(m_JobID);
                    continue;
                }
                KL_CRITICAL << "Message name refused, frame skipped: " << quoted(idText);
            }
            emit doNewMessage(id, QString(), length, QByteArray());
            emit doTransferFinished(m_JobID);
            continue;
        }
        KL_CRITICAL << "Damaged Message, wrong Start/End-Sequenz: " << frame.start.toHex() << frame.end.toHex();
        const int next = afterStart.indexOf(CKL2MessageFrame::startMarker());
        KL_DEBUG << next;
        // A marker right behind the four damaged bytes counts as found: else
        // exactly four bytes of garbage would stop every later poll there.
        if (next >= 0) {
            data = afterStart.mid(next);
            const quint64 skipped = quint64(afterStart.size() + 4 - data.size());
            KL_DEBUG << skipped;
            emit doNewMessage(id, QString(), skipped, QByteArray());
            continue;
        }
        if (m_CheckPageEnd && quint64(m_TransferObject->getPosition()) == m_PageLength) {
            KL_DEBUG << "Changing Page ...";
            emit doChangeLogPage(m_JobID);
        } else {
            KL_DEBUG << "Retry ...";
            emit doTransferFinished(m_JobID);
        }
        return false;
    }
}

void CKL2::processBufferedData()
{
    QByteArray buffered;
    m_TransferObject->getBuffer(0, buffered);
    processKL2Log(buffered);
}

void CKL2::onInternalError(AProtocol::TInternalErrorType error)
{
    if (settleInternalError(error))
        return;
    if (m_MoveRequested) {
        processBufferedData();
        if (!m_Failed)
            emit doNextTransfer(false);
        return;
    }
    if (m_ReadingLastLog || m_ReplaceBuffer) {
        if (endMissedPage())
            return;
        QByteArray buffered;
        m_TransferObject->getBuffer(0, buffered);
        if (buffered.size() >= 4) {
            KL_DEBUG << buffered.left(4).toHex();
        }
        processKL2Log(buffered);
        if (!m_Failed)
            emit doNextTransfer(false);
        return;
    }
    m_ReadingLastLog = true;
    if (!checkedLogURL(QStringLiteral("last"), m_TransferURL, "m_TransferURL.isValid()"))
        return;
    m_Protocol->reset();
    requestBlock(m_TransferURL);
}

void CKL2::onLoginSuccessful(ITransferData* data)
{
    if (!replyWanted(data))
        return;
    const CHostServerTransferData* login = hostServerReply(data);
    if (!login)
        return;
    CHostServerTransferData* request = nextRequest(login->m_Session, login->m_KeyCode);
    IGuardedEmit::releaseConnection(data);

    if (m_Appending) {
        QByteArray frame;
        if (!buildFrame(frame)) {
            IGuardedEmit::releaseConnection(request);
            return;
        }
        if (!checkedLogURL(QStringLiteral("last"), m_TransferURL, "m_TransferURL.isValid()")) {
            IGuardedEmit::releaseConnection(request);
            return;
        }
        m_AppendSent = true;
        m_Protocol->upload(0, 0, m_TransferURL, request, frame);
        return;
    }

    m_TransferURL = getLogURL(QStringLiteral("last"));
    const CTransferUrl2 targetUrl = getLogURL(m_LogCount);
    if (!m_TransferURL.isValid() || !targetUrl.isValid()) {
        criticalAssert(m_TransferURL.isValid() ? "targetUrl.isValid()" : "m_TransferURL.isValid()", __FILE__,
                       __LINE__);
        IGuardedEmit::releaseConnection(request);
        endWithFailure();
        return;
    }
    m_MoveRequested = true;
    m_Protocol->move(m_TransferURL, targetUrl, 0, false, request);
}

bool CKL2::buildFrame(QByteArray& frame)
{
    const QSharedPointer<QIODevice> source = m_TransferObject->getSource();
    if (!source) {
        // The transfer object has reported the unreadable source.
        return false;
    }
    const QByteArray content = source->readAll();
    KL_DEBUG << content.size() << m_GlobalID;
    const QFileInfo fileInfo(m_TransferObject->getFilePath());
    if (!fileInfo.exists()) {
        criticalAssert("fileInfo.exists()", __FILE__, __LINE__);
    }
    if (QStringLiteral("%1").arg(fileInfo.fileName()) != m_GlobalID) {
        criticalAssert("(QString(\"%1\").arg(fileInfo.fileName()) == m_GlobalID)", __FILE__, __LINE__);
    }
    // Every reader skips a frame whose name does not fill its field: such
    // a message must not reach the shared log.
    if (m_GlobalID.size() != kGlobalIDLength) {
        KL_CRITICAL << "Global ID of" << m_GlobalID.size() << "characters cannot be framed:" << quoted(m_GlobalID);
        endWithFailure();
        return false;
    }
    const QByteArray name = m_GlobalID.toLatin1() + 'M';
    frame = CKL2MessageFrame::build(name, content);
    KL_DEBUG << CKL2MessageFrame::checksum(name, content);
    KL_DEBUG << content.size() << frame.size();
    return true;
}

void CKL2::onUploadFinished(ITransferData* data)
{
    m_AppendSent = false;
    IGuardedEmit::releaseConnection(data);
    if (!m_Aborted)
        emit doTransferFinished(m_JobID);
}

void CKL2::onMoveFinished()
{
    if (m_Aborted || m_Failed)
        return;
    processBufferedData();
    if (m_Failed)
        return;
    emit doTransferFinished(m_JobID);
    emit doNextTransfer(false);
}

void CKL2::onCorrectRestoreID(quint64 restoreID, quint64 lastLogPage, quint64 logOffset)
{
    emit doCorrectRestoreID(m_JobID, restoreID, lastLogPage, logOffset);
    emit doNextTransfer(false);
}
