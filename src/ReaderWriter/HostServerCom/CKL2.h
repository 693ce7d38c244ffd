#pragma once

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The log of a KL2 host server: pages "protolog/<n>.log" of framed message
// packages, the open one "protolog/last.log". A read writes each package it
// finds into a message file and reports every frame; an append sends one
// frame to the last page; a reader that misses twice beyond 8 MiB renames the
// last page to the page it was reading.
class CKL2 : public CPrototype<CKL2, 1, ALogicalProtocol, ALogicalProtocol>
{
    Q_OBJECT

public:
    static constexpr quint64 kRotationOffset = 8388608;

    CKL2();
    CKL2(const CKL2& other);
    ~CKL2() override;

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
    // Reports the frames of page data; true when the data ended exactly at a
    // frame boundary.
    bool processKL2Log(QByteArray data);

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
    void onCorrectRestoreID(quint64 restoreID, quint64 lastLogPage, quint64 logOffset);

private:
    // Ends a job whose next step cannot be taken, so that its owner never waits in vain.
    void endWithFailure();
    void processBufferedData();
    // The frame of the package to append; false (reported) when there is none.
    bool buildFrame(QByteArray& frame);
    void checkAppend();
    void onAppendCheckReply(const QByteArray& body, const QByteArray& lengthText);
    void appendAfterCheck();
    bool writeMessage(const QString& idText, const QByteArray& payload, QString& reportedName);

    AProtocol* m_Protocol = nullptr;
    ATransferObject* m_TransferObject = nullptr;
    CTransferUrl2 m_SpaceURL;
    CTransferUrl2 m_TransferURL;
    QString m_LogCount;
    quint64 m_BlockSize = 0;
    quint64 m_JobID = 0;
    bool m_Aborted = false;
    bool m_Failed = false;
    bool m_ReadingLastLog = false;
    bool m_ReplaceBuffer = false;
    bool m_CheckPageEnd = false;
    bool m_MoveRequested = false;
    bool m_Appending = false;
    quint64 m_StartPosition = 0;
    quint64 m_Received = 0;
    quint64 m_PageLength = 0;
    QString m_GlobalID;
    // An append was sent and not answered yet; one that timed out is not
    // known to be stored, and the next start looks before it appends again.
    bool m_AppendSent = false;
    bool m_AppendUnknown = false;
    bool m_CheckingAppend = false;
    int m_CheckStage = 0;
    QByteArray m_CheckedEntry;
};
