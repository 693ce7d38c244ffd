#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"

#include "ReaderWriter/HostServerCom/CDownload.h"
#include "threading/assertions/assertion.h"

CTransferCommandDownloadBlob::CTransferCommandDownloadBlob(const CTransferCommandDownloadBlob& other)
    : ATransferCommand(other),
      m_FileName(other.m_FileName),
      m_BlobSize(other.m_BlobSize),
      m_Message(other.m_Message),
      m_ChangedToLastLog(other.m_ChangedToLastLog)
{
}

void CTransferCommandDownloadBlob::start()
{
    if (!hasOperation())
        klThrowAssert("m_Download", __FILE__, __LINE__);
    setInTransfer(true);
    startOperation();
}

void CTransferCommandDownloadBlob::abort()
{
    if (!hasOperation())
        klThrowAssert("m_Download", __FILE__, __LINE__);
    abortOperation();
    setInTransfer(false);
}

bool CTransferCommandDownloadBlob::hasOperationCapability()
{
    if (!hasOperation())
        klThrowAssert("m_Download", __FILE__, __LINE__);
    // No protocol of this system reports progress it cannot show.
    return false;
}

void CTransferCommandDownloadBlob::changeToLastLog()
{
    if (!hasOperation())
        klThrowAssert("m_Download", __FILE__, __LINE__);
    if (auto* download = dynamic_cast<CDownload*>(getOperation()))
        download->changeToLastLog();
}

void CTransferCommandDownloadBlob::setDownload(CDownload* download)
{
    attachOperation(download);
}

