#pragma once

#include <QSharedPointer>
#include <QWeakPointer>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/CMultipartFormData.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

class CWebDAV2;

// The physical protocol of WebDAV depots, under key 1: the generic transfer
// operations carried to a WebDAV server through one request engine, each
// finished request answered by the AProtocol signal its caller waits for.
class CWebDAV : public CPrototype<CWebDAV, 1, AProtocol, AProtocol>
{
    Q_OBJECT

public:
    enum EJob
    {
        eInvalid = 0,
        eDownload = 1,
        eUpload = 2,
        eMove = 3,
        eCreateDirectory = 4,
        eDirectoryExists = 5,
        eFileExists = 6,
        eDelete = 7
    };

    CWebDAV();
    // A copy holds no engine and no job and is not initialised.
    CWebDAV(const CWebDAV& other);
    ~CWebDAV() override;

    bool initialize() override;
    void doCleanup() override {}

    void download(quint64 seekPos, quint64 maximumLength, const CTransferUrl2& url, bool useRange) override;
    void login(const CTransferUrl2& url) override;
    void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                const QByteArray& data) override;
    void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                QSharedPointer<QIODevice> source) override;
    void uploadPerPost(const CTransferUrl2& url, const QByteArray& body) override;
    void abort() override;
    void ping(const CTransferUrl2& url, const QByteArray& body) override;
    void del(const CTransferUrl2& url, ITransferData* transferData) override;
    void createSpace(const CTransferUrl2& url, ITransferData* transferData, const QByteArray& body) override;
    void move(const CTransferUrl2& source, const CTransferUrl2& destination, int unused, bool directory,
              ITransferData* transferData) override;
    void createDirectory(const CTransferUrl2& url) override;
    void directoryExists(const CTransferUrl2& url) override;
    void fileExists(const CTransferUrl2& url) override;
    void deleteDirectory(const CTransferUrl2& url, ITransferData* transferData) override;
    bool isDAV() const override { return true; }
    bool isVerificationUnsupported(const QString& /*host*/, const QString& /*scheme*/) const override
    {
        return false;
    }
    void reset() override {}

    void uploadSupportForm(const CTransferUrl2& dest, const CMultipartFormData& form);

    // The protocol's error for an HTTP status; a 403 that speaks of traffic
    // is the traffic limit.
    static TInternalErrorType mapHttpStatus(int httpStatus, const CWebDAV2* engine);
    static TInternalErrorType mapHttpStatus(int httpStatus, const QByteArray& body);

    CWebDAV2* engine() const { return m_Impl; }

public slots:
    void onRequestFinished(bool error);

private:
    void emitGenericError();
    bool refusedLogPath(const CTransferUrl2& url) const;

    CWebDAV2* m_Impl = nullptr;
    int m_CurrentJob = eInvalid;
    QSharedPointer<QIODevice> m_UploadDevice;
};
