#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/ITransferData.h"
#include "threading/assertions/assertion.h"

ALogicalProtocol::ALogicalProtocol()
{
    AProtocol::registerMetaTypes();
}

ALogicalProtocol::ALogicalProtocol(const ALogicalProtocol& /*other*/)
    : QObject()
    , APrototypeBase()
{
    AProtocol::registerMetaTypes();
}

ALogicalProtocol::~ALogicalProtocol() = default;

void ALogicalProtocol::onLoginSuccessful(ITransferData* data)
{
    IGuardedEmit::releaseConnection(data);
}

void ALogicalProtocol::onFinished(ITransferData* data)
{
    IGuardedEmit::releaseConnection(data);
}

void ALogicalProtocol::onUploadFinished(ITransferData* data)
{
    IGuardedEmit::releaseConnection(data);
}

bool ALogicalProtocol::connectProtocol(ALogicalProtocol* logicalProtocol, AProtocol* protocol)
{
    if (!logicalProtocol) {
        criticalAssert("logicalProtocol", __FILE__, __LINE__);
        return false;
    }
    if (!protocol) {
        criticalAssert("protocol", __FILE__, __LINE__);
        return false;
    }
    // Replies, errors and uploads arrive queued: never inside the physical
    // protocol's own call stack.
    return connect(protocol, &AProtocol::doLoginSuccessful, logicalProtocol, &ALogicalProtocol::onLoginSuccessful)
           && connect(protocol, &AProtocol::doDownloadComplete, logicalProtocol, &ALogicalProtocol::onFinished,
                      Qt::QueuedConnection)
           && connect(protocol, &AProtocol::doInternalError, logicalProtocol, &ALogicalProtocol::onInternalError,
                      Qt::QueuedConnection)
           && connect(protocol, &AProtocol::doTimeOut, logicalProtocol, &ALogicalProtocol::onTimeOut)
           && connect(protocol, &AProtocol::doProxyAuthenticationFailed, logicalProtocol,
                      &ALogicalProtocol::doProxyAuthenticationFailed)
           && connect(protocol, &AProtocol::doMoveFinished, logicalProtocol, &ALogicalProtocol::onMoveFinished)
           && connect(protocol, &AProtocol::doUploadComplete, logicalProtocol, &ALogicalProtocol::onUploadFinished,
                      Qt::QueuedConnection)
           && connect(protocol, &AProtocol::doShowInBrowser, logicalProtocol, &ALogicalProtocol::doShowInBrowser);
}

bool ALogicalProtocol::connectTransferObject(ALogicalProtocol* logicalProtocol, ATransferObject* transferObject)
{
    if (!logicalProtocol) {
        criticalAssert("logicalProtocol", __FILE__, __LINE__);
        return false;
    }
    if (!transferObject) {
        criticalAssert("transferObject", __FILE__, __LINE__);
        return false;
    }
    return connect(transferObject, &ATransferObject::doErrorReadingSource, logicalProtocol,
                   &ALogicalProtocol::onErrorReadingSource)
           && connect(transferObject, &ATransferObject::doErrorWritingDestination, logicalProtocol,
                      &ALogicalProtocol::onErrorWritingDestination)
           && connect(transferObject, &ATransferObject::doWaitForSlot, logicalProtocol,
                      &ALogicalProtocol::onWaitForSlot)
           && connect(transferObject, &ATransferObject::doDamaged, logicalProtocol, &ALogicalProtocol::onDamaged);
}
