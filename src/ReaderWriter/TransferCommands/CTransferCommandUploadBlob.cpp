#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"

#include "ReaderWriter/HostServerCom/CUpload.h"
#include "threading/assertions/assertion.h"

CTransferCommandUploadBlob::CTransferCommandUploadBlob(const CTransferCommandUploadBlob& other)
    : ATransferCommand(other),
      m_FileName(other.m_FileName),
      m_ParentGlobalID(other.m_ParentGlobalID),
      m_RealFileName(other.m_RealFileName),
      m_VersionID(other.m_VersionID)
{
}

void CTransferCommandUploadBlob::start()
{
    if (!hasOperation()) {
        criticalAssert("m_Upload", __FILE__, __LINE__);
        return;
    }
    setInTransfer(true);
    startOperation();
}

void CTransferCommandUploadBlob::abort()
{
    if (!hasOperation()) {
        criticalAssert("m_Upload", __FILE__, __LINE__);
        return;
    }
    abortOperation();
    setInTransfer(false);
}

void CTransferCommandUploadBlob::reset()
{
    if (!hasOperation()) {
        criticalAssert("m_Upload", __FILE__, __LINE__);
        return;
    }
    resetOperation();
}

CUpload* CTransferCommandUploadBlob::getUpload() const
{
    return dynamic_cast<CUpload*>(getOperation());
}

void CTransferCommandUploadBlob::setUpload(CUpload* upload)
{
    attachOperation(upload);
}
