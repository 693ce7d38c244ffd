#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"

#include "ReaderWriter/HostServerCom/CDownload.h"

CTransferCommandDownloadBlob::CTransferCommandDownloadBlob(const CTransferCommandDownloadBlob& other)
    : ATransferCommand(other), m_FileName(other.m_FileName), m_BlobSize(other.m_BlobSize), m_Message(other.m_Message)
{
}

void CTransferCommandDownloadBlob::setDownload(CDownload* download)
{
    attachOperation(download);
}
