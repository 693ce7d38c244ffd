#pragma once

#include "ReaderWriter/HostServerCom/CDAV2.h"
#include "ReaderWriter/HostServerCom/CDownload.h"

// The download operation for WebDAV depots: one blob or one message file
// into a local file, through a depot job of its own.
class CSpecialDAVDownload : public CDownload
{
    Q_OBJECT

public:
    CSpecialDAVDownload(ATransferObject* transferObject, AProtocol* protocol, const CTransferUrl2& url, qint64 unused,
                        quint64 transferID);
    ~CSpecialDAVDownload() override;

    void processObject() override;
    void abort() override;
    void reset() override;
    bool isDAV() const override { return true; }
    void changeToLastLog() override {}

public slots:
    void onRequestFinished(CDAV2::CStatus status);
    void onProgress(qint64 done, qint64 total);

private:
    CDAV2* m_DAV2;
    CPath m_Path;
    CTransferUrl2 m_Url;
    quint64 m_TransferID;
    int m_Kind = 0;
};
