#include "ReaderWriter/HostServerCom/CKL2.h"

#include <QFileInfo>

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "ReaderWriter/HostServerCom/CLogAppendCheck.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"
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

CKL2::CKL2() = default;

CKL2::CKL2(const CKL2& other)
    : CPrototype<CKL2, 1, ALogicalProtocol, ALogicalProtocol>(other)
{
}

CKL2::~CKL2()
{
    if (m_Protocol) {
        disconnect(m_Protocol, nullptr, this, nullptr);
        m_Protocol->deleteLater();
    }
    if (m_TransferObject) {
        disconnect(m_TransferObject, nullptr, this, nullptr);
        m_TransferObject->deleteLater();
    }
}

void CKL2::init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
                quint64 /*transferID*/, CDBSpaceModelAPI* /*db*/)
{
    m_Protocol = protocol;
    m_TransferObject = transferObject;
    m_SpaceURL = spaceUrl;
    m_LogCount = logCount;
    m_GlobalID = globalID;
    m_BlockSize = blockSize;
    m_JobID = jobID;
    m_StartPosition = transferObject ? quint64(transferObject->getPosition()) : 0;
    bool connRes = connectProtocol(this, protocol);
    if (connRes)
        connRes = connect(protocol, &AProtocol::doCorrectRestoreID, this, &CKL2::onCorrectRestoreID);
    if (connRes)
        connRes = connectTransferObject(this, transferObject);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

bool CKL2::isDAV() const
{
    return m_Protocol ? m_Protocol->isDAV() : false;
}

void CKL2::abort()
{
    m_Aborted = true;
    if (m_Protocol)
        m_Protocol->abort();
}

void CKL2::endWithFailure()
{
    m_Failed = true;
    emit doTransferFailed(m_JobID);
    if (!m_Appending)
        emit doNextTransfer(false);
}

CTransferUrl2 CKL2::getLogURL(const QString& logCount) const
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
    m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, m_TransferURL, false);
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
    m_TransferURL = getLogURL(QStringLiteral("last"));
    if (!m_TransferURL.isValid()) {
        criticalAssert("m_TransferURL.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    KL_DEBUG << "Looking for the frame of the unanswered append:" << m_JobID;
    m_CheckingAppend = true;
    m_CheckStage = 0;
    m_Protocol->reset();
    m_Protocol->download(0, 1, m_TransferURL, false);
}

void CKL2::onAppendCheckReply(const QByteArray& body, const QByteArray& lengthText)
{
    bool ok = false;
    const quint64 total = lengthText.toULongLong(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    if (m_CheckStage == 0) {
        if (total < quint64(m_CheckedEntry.size())) {
            appendAfterCheck();
            return;
        }
        const QPair<quint64, quint64> tail = CLogAppendCheck::tailRange(total, m_CheckedEntry.size());
        m_CheckStage = 1;
        m_Protocol->download(tail.first, tail.second, m_TransferURL, false);
        return;
    }
    if (!CLogAppendCheck::holds(body, m_CheckedEntry)) {
        appendAfterCheck();
        return;
    }
    KL_DEBUG << "The unanswered append had been stored:" << m_JobID;
    m_CheckingAppend = false;
    m_AppendUnknown = false;
    emit doTransferFinished(m_JobID);
}

void CKL2::appendAfterCheck()
{
    m_CheckingAppend = false;
    m_AppendUnknown = false;
    m_Protocol->login(m_SpaceURL);
}

void CKL2::onFinished(ITransferData* data)
{
    if (!data) {
        KL_CRITICAL << "Error: no transferData" << m_JobID;
        emit doNextTransfer(false);
        return;
    }
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (data->getType() != ITransferData::eHostServer) {
        KL_CRITICAL << "Invalid Transferdata-Type!" << int(data->getType());
        IGuardedEmit::releaseConnection(data);
        endWithFailure();
        return;
    }
    auto* reply = static_cast<CHostServerTransferData*>(data);
    if (m_CheckingAppend) {
        const QByteArray body = reply->m_Data;
        const QByteArray lengthText = reply->m_Length;
        IGuardedEmit::releaseConnection(data);
        onAppendCheckReply(body, lengthText);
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
    bool ok = false;
    const quint64 total = lengthText.toULongLong(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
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
            // The numbered page may have been closed meanwhile: asked once more.
            m_TransferURL = getLogURL(m_LogCount);
            if (!m_TransferURL.isValid()) {
                criticalAssert("m_TransferURL.isValid()", __FILE__, __LINE__);
                endWithFailure();
                return;
            }
            m_Protocol->reset();
            m_TransferObject->init(qint64(m_StartPosition), m_TransferObject->getFilePath(), 0);
            m_ReadingLastLog = false;
            m_ReplaceBuffer = true;
            m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, m_TransferURL, false);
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
    const QString folder = QFileInfo(m_TransferObject->getFilePath()).path();
    QString name = folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        name += QLatin1Char('/');
    name += idText;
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
    if (m_Aborted || m_Failed)
        return;
    if (m_CheckingAppend && error == AProtocol::eNotFound) {
        // No last page: the append cannot be there.
        appendAfterCheck();
        return;
    }
    // A server that answers has not stored what it refuses.
    m_AppendSent = false;
    if (error != AProtocol::eNotFound) {
        m_Failed = true;
        emit doTransferFailedInternal(m_JobID, error);
        emit doNextTransfer(false);
        return;
    }
    if (m_MoveRequested) {
        processBufferedData();
        if (!m_Failed)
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
    m_TransferURL = getLogURL(QStringLiteral("last"));
    if (!m_TransferURL.isValid()) {
        criticalAssert("m_TransferURL.isValid()", __FILE__, __LINE__);
        endWithFailure();
        return;
    }
    m_Protocol->reset();
    m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, m_TransferURL, false);
}

void CKL2::onLoginSuccessful(ITransferData* data)
{
    if (!data) {
        KL_CRITICAL << "Error: no transferData" << m_JobID;
        emit doNextTransfer(false);
        return;
    }
    if (m_Aborted || m_Failed) {
        IGuardedEmit::releaseConnection(data);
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
    IGuardedEmit::releaseConnection(data);

    if (m_Appending) {
        QByteArray frame;
        if (!buildFrame(frame)) {
            IGuardedEmit::releaseConnection(request);
            return;
        }
        m_TransferURL = getLogURL(QStringLiteral("last"));
        if (!m_TransferURL.isValid()) {
            criticalAssert("m_TransferURL.isValid()", __FILE__, __LINE__);
            IGuardedEmit::releaseConnection(request);
            endWithFailure();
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

void CKL2::onDamaged()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Damaged: " << m_JobID;
    m_Failed = true;
    emit doTransferFailed(m_JobID);
    emit doNextTransfer(false);
}

void CKL2::onWaitForSlot()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Wait for slot: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eMessageWaitForSlot);
}

void CKL2::onErrorWritingDestination()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Download failed writing Destination: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eWritingDestination);
    emit doNextTransfer(false);
}

void CKL2::onErrorReadingSource()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Upload failed reading Source: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eReadingSource);
    emit doNextTransfer(false);
}

void CKL2::onTimeOut()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Time Out: " << m_JobID;
    if (m_AppendSent || m_CheckingAppend)
        m_AppendUnknown = true;
    m_AppendSent = false;
    // A late reply must not continue a job its owner has been told is over.
    m_Aborted = true;
    m_Protocol->abort();
    emit doTimeOut(m_JobID);
    emit doNextTransfer(false);
}
