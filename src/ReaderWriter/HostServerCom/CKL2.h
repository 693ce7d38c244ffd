#pragma once

#include "ReaderWriter/HostServerCom/AHostServerLog.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The log of a KL2 host server: pages "protolog/<n>.log" of framed message
// packages, the open one "protolog/last.log". A read writes each package it
// finds into a message file and reports every frame; an append sends one
// frame to the last page; a reader that misses twice beyond 8 MiB renames the
// last page to the page it was reading.
class CKL2 : public CPrototype<CKL2, 1, AHostServerLog, ALogicalProtocol>
{
    Q_OBJECT

public:
    CKL2();
    CKL2(const CKL2& other);
    ~CKL2() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    void init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
              const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
              quint64 transferID, CDBSpaceModelAPI* db) override;
    void getLog() override;
    void putLog() override;
    void reset() override {}

    // Reports the frames of page data; true when the data ended exactly at a
    // frame boundary.
    bool processKL2Log(QByteArray data);

public slots:
    void onLoginSuccessful(ITransferData* data) override;
    void onFinished(ITransferData* data) override;
    void onUploadFinished(ITransferData* data) override;
    void onMoveFinished() override;
    void onInternalError(AProtocol::TInternalErrorType error) override;
    void onCorrectRestoreID(quint64 restoreID, quint64 lastLogPage, quint64 logOffset);

private:
    // A reply of a job that goes on; one of a stopped job is only released.
    bool replyWanted(ITransferData* data);
    void processBufferedData();
    // The frame of the package to append; false (reported) when there is none.
    bool buildFrame(QByteArray& frame);
    void checkAppend();
    bool writeMessage(const QString& idText, const QByteArray& payload, QString& reportedName);

    CTransferUrl2 m_TransferURL;
    bool m_CheckPageEnd = false;
    quint64 m_PageLength = 0;
    // The frame the look for an unanswered append searches the last page for.
    QByteArray m_CheckedEntry;
};
