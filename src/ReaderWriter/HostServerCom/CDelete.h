#pragma once

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"

class ITransferData;

// Deletes one object on a depot: log in, then ask the physical protocol to
// delete the object at the URL. Never retries by itself.
class CDelete : public ITransfer
{
    Q_OBJECT

public:
    CDelete(AProtocol* protocol, const CTransferUrl2& url, quint64 jobID);
    ~CDelete() override;

    void processObject() override;
    void abort() override;
    void reset() override;
    bool removesSourceOnStart() const override { return false; }
    bool isDAV() const override;

public slots:
    void onLoginSuccessful(ITransferData* data);
    void onFinished();
    void onInternalError(AProtocol::TInternalErrorType error);
    void onTimeOut();
    void onCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition);

private:
    AProtocol* m_Protocol;
    CTransferUrl2 m_TransferURL;
    bool m_Aborted = false;
    quint64 m_JobID;
};
