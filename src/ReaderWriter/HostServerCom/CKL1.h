#pragma once

#include <QList>

#include "ReaderWriter/HostServerCom/AHostServerLog.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The log of a KL1 host server: parts "protolog/<n>.log" (the open one
// "protolog/last.log") of lines that each name one message file in
// "messages/". A read fetches the message file of every new line and reports
// each consumed line; an upload sends the package block by block as a
// message file, checks that the server holds it and then appends its line to
// the last part. A reader that misses twice beyond 8 MiB renames the last part.
class CKL1 : public CPrototype<CKL1, 0, AHostServerLog, ALogicalProtocol>
{
    Q_OBJECT

public:
    CKL1();
    CKL1(const CKL1& other);
    ~CKL1() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    void init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
              const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
              quint64 transferID, CDBSpaceModelAPI* db) override;
    void getLog() override;
    void putLog() override;
    void reset() override {}

    CTransferUrl2 getMessageURL(const QString& fileName) const;
    QList<QByteArray> splitLines();
    // Consumes pending lines until one message download has started (true)
    // or none is left (false).
    bool processKL1Log();

public slots:
    void onLoginSuccessful(ITransferData* data) override;
    void onFinished(ITransferData* data) override;
    void onUploadFinished(ITransferData* data) override;
    void onMoveFinished() override;
    void onInternalError(AProtocol::TInternalErrorType error) override;

private:
    // A reply of a job that goes on; one of a stopped job is only released.
    bool replyWanted(ITransferData* data);
    void onLogData(const QByteArray& body);
    void onMessageData(const QByteArray& body, quint64 total);
    // The package file and its name checked, its message URL built; false
    // (the job ended) when the upload cannot go on.
    bool checkPackage(CTransferUrl2& messageUrl);
    // Whether blocks of the package are left to send; else the held data is
    // released and the job has gone on (to the check) or ended.
    bool blocksLeft(ITransferData* held, CTransferUrl2& messageUrl);
    void sendNextBlock(ITransferData* request, const CTransferUrl2& messageUrl);
    void verifyUpload(const CTransferUrl2& messageUrl);
    void appendLogLine(ITransferData* request);
    void consumeBufferedLines();
    QByteArray logLine() const;
    void checkAppend();
    // A line starts the log or follows a newline.
    static bool tailHoldsLine(const QByteArray& tail, const QByteArray& line);

    quint64 m_TransferID = 0;
    CDBSpaceModelAPI* m_DBSpaceModelAPI = nullptr;
    bool m_DownloadingMessage = false;
    bool m_PageComplete = false;
    bool m_Verifying = false;
    bool m_AppendingLogLine = false;
    QList<QByteArray> m_Lines;
    QByteArray m_Block;
    QByteArray m_Session;
    // Full blocks of log data received since the data was last consumed.
    bool m_LogBlocksPending = false;
    CTransferUrl2 m_MessageURL;
};
