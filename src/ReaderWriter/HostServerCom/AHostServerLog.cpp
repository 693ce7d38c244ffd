#include "ReaderWriter/HostServerCom/AHostServerLog.h"

#include <QFileInfo>

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CLogAppendCheck.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

AHostServerLog::AHostServerLog(TStopRule stopRule)
    : m_StopRule(stopRule)
{
}

AHostServerLog::AHostServerLog(const AHostServerLog& other)
    : ALogicalProtocol(other)
    , m_StopRule(other.m_StopRule)
{
}

AHostServerLog::~AHostServerLog() = default;

void AHostServerLog::initJob(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                             const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID)
{
    m_Protocol = protocol;
    m_TransferObject = transferObject;
    m_SpaceURL = spaceUrl;
    m_LogCount = logCount;
    m_GlobalID = globalID;
    m_BlockSize = blockSize;
    m_JobID = jobID;
    m_StartPosition = transferObject ? quint64(transferObject->getPosition()) : 0;
    const bool connRes = connectProtocol(this, protocol) && connectTransferObject(this, transferObject);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

void AHostServerLog::releasePart(QObject* part, TRelease release)
{
    if (!part)
        return;
    disconnect(part, nullptr, this, nullptr);
    if (release == eDeleteLater)
        part->deleteLater();
    else
        delete part;
}

bool AHostServerLog::isDAV() const
{
    return m_Protocol ? m_Protocol->isDAV() : false;
}

void AHostServerLog::abort()
{
    m_Aborted = true;
    if (m_StopRule == eRollBackTransferObject && m_TransferObject)
        m_TransferObject->rollback();
    if (m_Protocol)
        m_Protocol->abort();
}

void AHostServerLog::endWithFailure()
{
    m_Failed = true;
    emit doTransferFailed(m_JobID);
    if (!m_Appending)
        emit doNextTransfer(false);
}

CTransferUrl2 AHostServerLog::getLogURL(const QString& logCount) const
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

bool AHostServerLog::checkedLogURL(const QString& logCount, CTransferUrl2& url, const char* condition)
{
    url = getLogURL(logCount);
    if (url.isValid())
        return true;
    criticalAssert(condition, __FILE__, __LINE__);
    endWithFailure();
    return false;
}

void AHostServerLog::requestBlock(const CTransferUrl2& url)
{
    m_Protocol->download(quint64(m_TransferObject->getPosition()), m_BlockSize, url, false);
}

void AHostServerLog::readPageAgain(const CTransferUrl2& url)
{
    m_TransferObject->init(qint64(m_StartPosition), m_TransferObject->getFilePath(), 0);
    m_ReadingLastLog = false;
    m_ReplaceBuffer = true;
    requestBlock(url);
}

bool AHostServerLog::endMissedPage()
{
    const quint64 position = quint64(m_TransferObject->getPosition());
    KL_DEBUG << "Vergleiche Offset " << position;
    if (position > kRotationOffset) {
        m_Protocol->login(m_SpaceURL);
        return true;
    }
    if (m_ReadingLastLog) {
        emit doNextTransfer(false);
        return true;
    }
    return false;
}

bool AHostServerLog::settleInternalError(AProtocol::TInternalErrorType error)
{
    if (m_Aborted || m_Failed)
        return true;
    if (m_CheckingAppend && error == AProtocol::eNotFound) {
        appendAfterCheck();
        return true;
    }
    // A server that refuses the append has not stored it; any other end may
    // have left it stored, and it is looked for before it is sent again.
    if (m_AppendSent && CLogAppendCheck::outcomeUnknown(error))
        m_AppendUnknown = true;
    m_AppendSent = false;
    if (error == AProtocol::eNotFound)
        return false;
    m_Failed = true;
    if (m_StopRule == eRollBackTransferObject)
        m_TransferObject->rollback();
    emit doTransferFailedInternal(m_JobID, error);
    emit doNextTransfer(false);
    return true;
}

CHostServerTransferData* AHostServerLog::hostServerReply(ITransferData* data)
{
    if (data->getType() == ITransferData::eHostServer)
        return static_cast<CHostServerTransferData*>(data);
    KL_CRITICAL << "Invalid Transferdata-Type!" << int(data->getType());
    IGuardedEmit::releaseConnection(data);
    endWithFailure();
    return nullptr;
}

bool AHostServerLog::parsedLength(const QByteArray& text, quint64& length)
{
    bool ok = false;
    length = text.toULongLong(&ok);
    if (ok)
        return true;
    criticalAssert("ok", __FILE__, __LINE__);
    endWithFailure();
    return false;
}

CHostServerTransferData* AHostServerLog::nextRequest(const QByteArray& session, const QByteArray& replyKeyCode) const
{
    auto* request = new CHostServerTransferData();
    request->m_Session = session;
    request->m_KeyCode = calculateKeyCode(replyKeyCode, m_SpaceURL.getPassword());
    return request;
}

QString AHostServerLog::messageFilePath(const QString& name) const
{
    const QString folder = QFileInfo(m_TransferObject->getFilePath()).path();
    QString path = folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    return path;
}

void AHostServerLog::onAppendCheckReply(const QByteArray& body, const QByteArray& lengthText,
                                        const QByteArray& entry, const CTransferUrl2& lastPage, TTailHolds holds)
{
    quint64 total = 0;
    if (!parsedLength(lengthText, total))
        return;
    if (m_CheckStage == 0) {
        if (total < quint64(entry.size())) {
            appendAfterCheck();
            return;
        }
        const QPair<quint64, quint64> tail = CLogAppendCheck::tailRange(total, entry.size());
        m_CheckStage = 1;
        m_Protocol->download(tail.first, tail.second, lastPage, false);
        return;
    }
    if (!holds(body, entry)) {
        appendAfterCheck();
        return;
    }
    KL_DEBUG << "The unanswered append had been stored:" << m_JobID;
    m_CheckingAppend = false;
    m_AppendUnknown = false;
    emit doTransferFinished(m_JobID);
}

void AHostServerLog::appendAfterCheck()
{
    m_CheckingAppend = false;
    m_AppendUnknown = false;
    m_Protocol->login(m_SpaceURL);
}

void AHostServerLog::onDamaged()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Damaged: " << m_JobID;
    m_Failed = true;
    emit doTransferFailed(m_JobID);
    emit doNextTransfer(false);
}

void AHostServerLog::onWaitForSlot()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Wait for slot: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eMessageWaitForSlot);
}

void AHostServerLog::onErrorWritingDestination()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Download failed writing Destination: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eWritingDestination);
    emit doNextTransfer(false);
}

void AHostServerLog::onErrorReadingSource()
{
    if (m_Aborted)
        return;
    KL_DEBUG << "Upload failed reading Source: " << m_JobID;
    m_Failed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eReadingSource);
    emit doNextTransfer(false);
}

void AHostServerLog::onTimeOut()
{
    if (m_Aborted)
        return;
    if (m_StopRule == eRollBackTransferObject)
        m_TransferObject->rollback();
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
