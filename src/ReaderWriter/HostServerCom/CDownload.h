#pragma once

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"

class ATransferObject;
class ITransferData;

// Fetches one object from a depot into a transfer object, one block per
// request, and ends when a reply is shorter than a block (or after every
// reply, for a log message marked so) by asking the transfer object whether
// the object is complete. It resumes from what the transfer object holds.
class CDownload : public ITransfer
{
    Q_OBJECT

public:
    CDownload(ATransferObject* transferObject, AProtocol* protocol, const CTransferUrl2& url, quint64 blockSize,
              quint64 jobID, quint64 received, bool useRange);
    ~CDownload() override;

    void processObject() override;
    void abort() override;
    void reset() override;
    bool removesSourceOnStart() const override;
    bool isDAV() const override;
    // For a log page that could not be found: the same folder's "last.log".
    virtual void changeToLastLog();

public slots:
    void onFinished(ITransferData* data);
    void onInternalError(AProtocol::TInternalErrorType error);
    void onTimeOut();
    void onErrorWritingDestination();
    void onCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition);

protected:
    ATransferObject* m_TransferObject;
    AProtocol* m_Protocol;
    CTransferUrl2 m_TransferURL;
    quint64 m_BlockSize;
    quint64 m_JobID;
    quint64 m_Received;
    bool m_UseRange;
    QByteArray m_Data;
    bool m_InProgress = false;
    bool m_FirstRequest = true;
    // Whether a refused range has been asked for again once already.
    bool m_RangeRetried = false;

private:
    void countReceived(quint64 n, quint64 expected);
};
