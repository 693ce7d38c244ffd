#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"

#include "ReaderWriter/HostServerCom/CUpload.h"

CTransferCommandUploadBlob::CTransferCommandUploadBlob(const CTransferCommandUploadBlob& other)
    : ATransferCommand(other),
      m_BlobFileName(other.m_BlobFileName),
      m_ParentGlobalID(other.m_ParentGlobalID),
      m_RealFileName(other.m_RealFileName),
      m_VersionID(other.m_VersionID)
{
}

void CTransferCommandUploadBlob::setUpload(CUpload* upload)
{
    attachOperation(upload);
}
