#pragma once

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The logical protocol of WebDAV depots, under key 2. The log layout belongs
// to the WebDAV depot protocol; until that is part of the program every job
// ends at once as failed, so that no owner waits for it.
class CDAV : public CPrototype<CDAV, 2, ALogicalProtocol, ALogicalProtocol>
{
    Q_OBJECT

public:
    CDAV();
    CDAV(const CDAV& other);
    ~CDAV() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    void init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
              const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
              quint64 transferID, CDBSpaceModelAPI* db) override;
    void abort() override {}
    void getLog() override;
    void putLog() override;
    void reset() override {}
    bool isDAV() const override { return true; }

    // The page size by which a log position splits into page folder and file number.
    void setLogPageSize(quint64 pageSize) { m_LogPageSize = pageSize; }

private:
    void notAvailable(bool reading);

    AProtocol* m_Protocol = nullptr;
    ATransferObject* m_TransferObject = nullptr;
    quint64 m_JobID = 0;
    quint64 m_LogPageSize = 0;
};
