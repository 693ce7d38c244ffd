#pragma once

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"

class ATransferObject;
class CDBSpaceModelAPI;
class ITransferData;

// Sends one blob (or published version) from a transfer object to a depot
// and then checks that the depot holds all of it. On a host server one block
// goes per request, each with the session and a fresh key code, and the
// confirmed position is stored after every block, so that an interrupted
// upload resumes there. An upload counts as done only once the check has
// confirmed the stored size: a block or check that timed out is sent or
// asked again, never taken as stored.
class CUpload : public ITransfer
{
    Q_OBJECT

public:
    static constexpr quint32 kVerifyRetries = 3;

    CUpload(ATransferObject* transferObject, AProtocol* protocol, const CTransferUrl2& url, quint64 blockSize,
            quint64 jobID, quint64 transferID, CDBSpaceModelAPI* db);
    ~CUpload() override;

    void processObject() override;
    void abort() override;
    void reset() override;
    bool removesSourceOnStart() const override { return false; }
    bool isDAV() const override;

public slots:
    void onLoginSuccessful(ITransferData* data);
    void onFinished(ITransferData* data);
    void onAllFinished();
    void onFinishedDEBUG(ITransferData* data);
    void onFileExists(bool exists, qint64 size);
    void onUploadProgress(qint64 done, qint64 total);
    void onUploadFailedInternal(AProtocol::TInternalErrorType error);
    void onErrorReadingSource();
    void onTimeOut();
    void onCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition);

private:
    void sendNextBlock(const QByteArray& nextCode);
    void verify(bool retry);
    // Stops the attempt: nothing more is sent from a source that cannot be read.
    void failReadingSource();
    qint64 localFileSize() const;

    ATransferObject* m_TransferObject;
    AProtocol* m_Protocol;
    CTransferUrl2 m_TransferURL;
    quint64 m_BlockSize;
    bool m_Aborted = false;
    QByteArray m_Session;
    QByteArray m_Block;
    quint64 m_JobID;
    quint64 m_TransferID;
    CDBSpaceModelAPI* m_DBAPI;
    bool m_Verifying = false;
    bool m_SourceFailed = false;
    quint32 m_VerifyRetries = 0;
};
