#include "ReaderWriter/HostServerCom/CDAV.h"

#include <QTimer>

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "threading/logging/createLogStream.h"

KL_REGISTER_PROTOTYPE(CDAV)

CDAV::CDAV() = default;

CDAV::CDAV(const CDAV& other)
    : CPrototype<CDAV, 2, ALogicalProtocol, ALogicalProtocol>(other)
{
}

CDAV::~CDAV()
{
    if (m_Protocol)
        m_Protocol->deleteLater();
    if (m_TransferObject)
        m_TransferObject->deleteLater();
}

void CDAV::init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& /*spaceUrl*/,
                const QString& /*logCount*/, const QString& /*globalID*/, quint64 /*blockSize*/, quint64 jobID,
                quint64 /*transferID*/, CDBSpaceModelAPI* /*db*/)
{
    m_Protocol = protocol;
    m_TransferObject = transferObject;
    m_JobID = jobID;
}

void CDAV::notAvailable(bool reading)
{
    KL_CRITICAL << "The WebDAV log layout is not part of this program.";
    QTimer::singleShot(0, this, [this, reading] {
        emit doTransferFailedInternal(m_JobID, AProtocol::eUnknownError);
        if (reading)
            emit doNextTransfer(false);
    });
}

void CDAV::getLog()
{
    notAvailable(true);
}

void CDAV::putLog()
{
    notAvailable(false);
}
