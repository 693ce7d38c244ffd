#pragma once

#include <QList>

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The log of a KL1 host server: parts "protolog/<n>.log" (the open one
// "protolog/last.log") of lines that each name one message file in
// "messages/". A read fetches the message file of every new line and reports
// each consumed line; an upload sends the package block by block as a
// message file, checks that the server holds it and then appends its line to
// the last part. A reader that misses twice beyond 8 MiB renames the last part.
class CKL1 : public CPrototype<CKL1, 0, ALogicalProtocol, ALogicalProtocol>
{
    Q_OBJECT

public:
    static constexpr quint64 kRotationOffset = 8388608;

    CKL1();
    CKL1(const CKL1& other);
    ~CKL1() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    void init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
              const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
              quint64 transferID, CDBSpaceModelAPI* db) override;
    void abort() override;
    void getLog() override;
    void putLog() override;
    void reset() override {}
    bool isDAV() const override;

    CTransferUrl2 getLogURL(const QString& logCount) const;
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
    void onErrorReadingSource() override;
    void onErrorWritingDestination() override;
    void onTimeOut() override;
    void onWaitForSlot() override;
    void onDamaged() override;

private:
    void endWithFailure();
    void onLogData(const QByteArray& body);
    void onMessageData(const QByteArray& body, quint64 total);
    // The package file and its name checked, its message URL built; false
    // (the job ended) when the upload cannot go on.
    bool checkPackage(CTransferUrl2& messageUrl);
    void sendNextBlock(ITransferData* request, const CTransferUrl2& messageUrl);
    void verifyUpload(const CTransferUrl2& messageUrl);
    void appendLogLine(ITransferData* request);
    void consumeBufferedLines();
    QByteArray logLine() const;
    void checkAppend();
    void onAppendCheckReply(const QByteArray& body, quint64 total);
    void appendAfterCheck();

    AProtocol* m_Protocol = nullptr;
    ATransferObject* m_TransferObject = nullptr;
    CTransferUrl2 m_SpaceURL;
    QString m_LogCount;
    quint64 m_BlockSize = 0;
    quint64 m_JobID = 0;
    quint64 m_TransferID = 0;
    CDBSpaceModelAPI* m_DBSpaceModelAPI = nullptr;
    bool m_Aborted = false;
    bool m_Failed = false;
    bool m_ReadingLastLog = false;
    bool m_DownloadingMessage = false;
    bool m_ReplaceBuffer = false;
    bool m_PageComplete = false;
    bool m_MoveRequested = false;
    bool m_Appending = false;
    bool m_Verifying = false;
    bool m_AppendingLogLine = false;
    quint64 m_StartPosition = 0;
    quint64 m_Received = 0;
    QList<QByteArray> m_Lines;
    QByteArray m_Block;
    QByteArray m_Session;
    QString m_GlobalID;
    // Full blocks of log data received since the data was last consumed.
    bool m_LogBlocksPending = false;
    CTransferUrl2 m_MessageURL;
    // The log line was sent and not answered yet; one that timed out is not
    // known to be stored, and the next start looks before it appends again.
    bool m_AppendSent = false;
    bool m_AppendUnknown = false;
    bool m_CheckingAppend = false;
    int m_CheckStage = 0;
};
