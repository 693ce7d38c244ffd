#include "ReaderWriter/HostServerCom/CDAV.h"

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"
#include "ReaderWriter/HostServerCom/enumToString.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CDAV)

CDAV::CDAV() = default;

CDAV::CDAV(const CDAV& other)
    : CPrototype<CDAV, 2, ALogicalProtocol, ALogicalProtocol>(other)
{
}

CDAV::~CDAV() = default;

bool CDAV::initialize()
{
    m_DAV2 = new CDAV2(this);
    if (!connect(m_DAV2, &CDAV2::doProgress, this, &CDAV::onUploadProgress))
        klThrowAssert("ok", __FILE__, __LINE__);
    return true;
}

void CDAV::init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& url, const QString&,
                const QString&, quint64, quint64 transferID, quint64 spaceID, CDBSpaceModelAPI* db)
{
    delete protocol;
    if (!transferObject) {
        criticalAssert("transferObject", __FILE__, __LINE__);
        return;
    }
    m_Path = transferObject->getFilePath();
    delete transferObject;
    m_Url = url;
    m_TransferID = transferID;
    if (!db)
        return;
    const quint32 space = quint32(spaceID);
    catchAndLog("getLogPosition failed.", [&] {
        QString text;
        if (!db->getLogPosition(space, text))
            return;
        bool ok = false;
        const quint64 position = text.toULongLong(&ok);
        if (ok) {
            m_LogPosition = qint64(position);
        } else if (text.isEmpty()) {
            m_LogPosition = 0;
        } else {
            m_LogPosition = -1;
            KL_CRITICAL << "failed to get LogPosition" << space << quoted(text);
        }
    });
}

void CDAV::abort()
{
    if (m_DAV2)
        m_DAV2->abort();
}

void CDAV::reset()
{
    KL_CRITICAL << "not implemented";
}

void CDAV::getLog()
{
    if (!connect(m_DAV2, &CDAV2::doRequestFinished, this, &CDAV::onGetLogFinished, Qt::UniqueConnection))
        klThrowAssert("ok", __FILE__, __LINE__);
    m_DAV2->getLog(m_Url, CPath(m_Path));
}

void CDAV::onGetLogFinished(CDAV2::CStatus status)
{
    if (!disconnect(m_DAV2, &CDAV2::doRequestFinished, this, &CDAV::onGetLogFinished))
        klThrowAssert("ok", __FILE__, __LINE__);
    if (status.m_Kind == CDAV2::eOk) {
        const CPath path(m_Path);
        emit doNewMessage(quint32(m_TransferID), path.count() ? path.at(path.count() - 1) : QString(), 33,
                          m_DAV2->getMessageName());
        complexEmit(eFinished, true, AProtocol::eUnknownError);
        return;
    }
    const AProtocol::TInternalErrorType mapped = CWebDAV::mapHttpStatus(status.m_HttpStatus, m_DAV2->engine());
    if (status.m_Kind == CDAV2::eBadMessage) {
        complexEmit(eFailed, true, AProtocol::eUnknownError);
        emit doNewMessage(quint32(m_TransferID), QString(), 33, QByteArray());
    } else if (status.m_Kind == CDAV2::eDestinationError) {
        complexEmit(eFailedInternal, true, AProtocol::eWritingDestination);
    } else if (status.m_NetworkError == QNetworkReply::ContentNotFoundError) {
        complexEmit(eFinished, true, AProtocol::eUnknownError);
    } else if (status.m_HttpStatus == 407) {
        complexEmit(eProxyAuthenticationFailed, false, AProtocol::eUnknownError);
        criticalAssert("false", __FILE__, __LINE__);
    } else if (status.m_NetworkError == QNetworkReply::TimeoutError) {
        complexEmit(eFailedInternal, true, AProtocol::eUnknownError);
    } else {
        KL_CRITICAL_ASSERT(mapped != AProtocol::eRequestRangeNotSatisfiable);
        complexEmit(eFailedInternal, true, mapped);
    }
}

void CDAV::putLog()
{
    if (m_LogPosition < 0) {
        KL_CRITICAL << "Could not get Log-Position!";
        complexEmit(eFailed, false, AProtocol::eUnknownError);
        return;
    }
    if (m_LogPageSize <= 0) {
        // A page size of 0 would divide by zero: it counts as none given.
        KL_WARNING << "no log page size, using" << CWebDAVDepotLayout::kDefaultLogPageSize;
        m_LogPageSize = qint64(CWebDAVDepotLayout::kDefaultLogPageSize);
    }
    if (!connect(m_DAV2, &CDAV2::doRequestFinished, this, &CDAV::onPutLogFinished, Qt::UniqueConnection))
        klThrowAssert("ok", __FILE__, __LINE__);
    const quint64 offset = quint64(m_LogPosition) % quint64(m_LogPageSize);
    m_DAV2->putLog(CPath(m_Path), m_Url, uint(offset), uint(m_LogPageSize));
}

void CDAV::onPutLogFinished(CDAV2::CStatus status)
{
    if (!disconnect(m_DAV2, &CDAV2::doRequestFinished, this, &CDAV::onPutLogFinished))
        klThrowAssert("ok", __FILE__, __LINE__);
    if (status.m_Kind == CDAV2::eOk)
        complexEmit(eFinished, false, AProtocol::eUnknownError);
    else if (status.m_Kind == CDAV2::eSourceError)
        complexEmit(eFailedInternal, false, AProtocol::eReadingSource);
    else if (status.m_HttpStatus == 407)
        complexEmit(eProxyAuthenticationFailed, false, AProtocol::eUnknownError);
    else if (status.m_NetworkError == QNetworkReply::TimeoutError)
        complexEmit(eTimeOut, true, AProtocol::eUnknownError);
    else
        complexEmit(eFailedInternal, false, CWebDAV::mapHttpStatus(status.m_HttpStatus, m_DAV2->engine()));
}

void CDAV::onUploadProgress(qint64 done, qint64 total)
{
    emit doTransferProgress(m_TransferID, done, total);
}

void CDAV::complexEmit(EEmit kind, bool nextTransfer, AProtocol::TInternalErrorType error)
{
    KL_DEBUG << m_TransferID << quoted(QStringLiteral("EEmit(%1)").arg(int(kind)))
             << quoted(enumToString<AProtocol>(error, "TInternalErrorType"));
    switch (kind) {
    case eFailed:
        emit doTransferFailed(m_TransferID);
        break;
    case eFailedInternal:
        emit doTransferFailedInternal(m_TransferID, error);
        break;
    case eTimeOut:
        emit doTimeOut(m_TransferID);
        break;
    case eFinished:
        emit doTransferFinished(m_TransferID);
        break;
    case eProxyAuthenticationFailed:
        emit doProxyAuthenticationFailed();
        break;
    }
    if (nextTransfer)
        emit doNextTransfer(false);
}
