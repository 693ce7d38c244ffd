#pragma once

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/CDAV2.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The logical protocol of WebDAV depots, under key 2: reads one message file
// of a space's log, or appends one message package at the space's log
// position, through depot jobs of its own (the physical protocol and the
// transfer object it is handed are only looked at and deleted).
class CDAV : public CPrototype<CDAV, 2, ALogicalProtocol, ALogicalProtocol>
{
    Q_OBJECT

public:
    enum EEmit
    {
        eFailed = 0,
        eFailedInternal = 1,
        eTimeOut = 2,
        eFinished = 3,
        eProxyAuthenticationFailed = 4
    };

    CDAV();
    // A copy holds no depot-job object and is not initialised.
    CDAV(const CDAV& other);
    ~CDAV() override;

    bool initialize() override;
    void doCleanup() override {}

    void init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& url,
              const QString& logCount, const QString& globalID, quint64 blockSize, quint64 transferID,
              quint64 spaceID, CDBSpaceModelAPI* db) override;
    void abort() override;
    void getLog() override;
    void putLog() override;
    void reset() override;
    bool isDAV() const override { return true; }

    // Message files per page folder of the space's depot.
    void setLogPageSize(qint64 pageSize) { m_LogPageSize = pageSize; }
    qint64 getLogPosition() const { return m_LogPosition; }

public slots:
    void onGetLogFinished(CDAV2::CStatus status);
    void onPutLogFinished(CDAV2::CStatus status);
    void onUploadProgress(qint64 done, qint64 total);

private:
    void complexEmit(EEmit kind, bool nextTransfer, AProtocol::TInternalErrorType error);

    CDAV2* m_DAV2 = nullptr;
    CTransferUrl2 m_Url;
    quint64 m_TransferID = 0;
    qint64 m_LogPosition = -1;
    qint64 m_LogPageSize = 0;
    QString m_Path;
};
