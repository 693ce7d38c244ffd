#pragma once

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The physical protocol of WebDAV depots over http, under key 1. Its request
// engine belongs to the WebDAV depot protocol; until that is part of the
// program every request ends at once with doInternalError (eUnknownError),
// so that no transfer waits for it.
class CWebDAV : public CPrototype<CWebDAV, 1, AProtocol, AProtocol>
{
    Q_OBJECT

public:
    CWebDAV();
    CWebDAV(const CWebDAV& other);
    ~CWebDAV() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    void download(quint64 seekPos, quint64 maximumLength, const CTransferUrl2& url, bool useRange) override;
    void login(const CTransferUrl2& url) override;
    void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                const QByteArray& data) override;
    void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                QSharedPointer<QIODevice> source) override;
    void uploadPerPost(const CTransferUrl2& url, const QByteArray& body) override;
    void abort() override {}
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

private:
    void notAvailable(ITransferData* transferData = nullptr);
};
