#include "ReaderWriter/HostServerCom/CWebDAV.h"

#include "threading/logging/createLogStream.h"

KL_REGISTER_PROTOTYPE(CWebDAV)

CWebDAV::CWebDAV() = default;

CWebDAV::CWebDAV(const CWebDAV& other)
    : CPrototype<CWebDAV, 1, AProtocol, AProtocol>(other)
{
}

CWebDAV::~CWebDAV() = default;

void CWebDAV::notAvailable(ITransferData* transferData)
{
    IGuardedEmit::releaseConnection(transferData);
    KL_CRITICAL << "The WebDAV request engine is not part of this program.";
    failLater(eUnknownError);
}

void CWebDAV::download(quint64, quint64, const CTransferUrl2&, bool)
{
    notAvailable();
}

void CWebDAV::login(const CTransferUrl2&)
{
    notAvailable();
}

void CWebDAV::upload(quint64, quint64, const CTransferUrl2&, ITransferData* transferData, const QByteArray&)
{
    notAvailable(transferData);
}

void CWebDAV::upload(quint64, quint64, const CTransferUrl2&, ITransferData* transferData, QSharedPointer<QIODevice>)
{
    notAvailable(transferData);
}

void CWebDAV::uploadPerPost(const CTransferUrl2&, const QByteArray&)
{
    notAvailable();
}

void CWebDAV::ping(const CTransferUrl2&, const QByteArray&)
{
    notAvailable();
}

void CWebDAV::del(const CTransferUrl2&, ITransferData* transferData)
{
    notAvailable(transferData);
}

void CWebDAV::createSpace(const CTransferUrl2&, ITransferData* transferData, const QByteArray&)
{
    notAvailable(transferData);
}

void CWebDAV::move(const CTransferUrl2&, const CTransferUrl2&, int, bool, ITransferData* transferData)
{
    notAvailable(transferData);
}

void CWebDAV::createDirectory(const CTransferUrl2&)
{
    notAvailable();
}

void CWebDAV::directoryExists(const CTransferUrl2&)
{
    notAvailable();
}

void CWebDAV::fileExists(const CTransferUrl2&)
{
    notAvailable();
}

void CWebDAV::deleteDirectory(const CTransferUrl2&, ITransferData* transferData)
{
    notAvailable(transferData);
}
