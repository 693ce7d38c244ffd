#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"

#include "ReaderWriter/HostServerCom/CDownload.h"

CTransferCommandDownloadBlob::CTransferCommandDownloadBlob(const CTransferCommandDownloadBlob& other)
    : ATransferCommand(other), m_FileName(other.m_FileName), m_BlobSize(other.m_BlobSize), m_Message(other.m_Message),
      m_ChangedToLastLog(other.m_ChangedToLastLog)
{
}

void CTransferCommandDownloadBlob::setDownload(CDownload* download)
{
    attachOperation(download);
}

void CTransferCommandDownloadBlob::changeToLastLog()
{
    if (auto* download = qobject_cast<CDownload*>(getOperation()))
        download->changeToLastLog();
}
