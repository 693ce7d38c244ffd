#pragma once

#include <QByteArray>
#include <QFile>
#include <QMetaType>
#include <QObject>

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "misc/CPath.h"

// The depot jobs of a WebDAV depot, each one engine request: read one
// message file of a space's log into a local file, append one message
// package to the log, fetch one blob into a local file, store one blob from
// a local file. Every job ends in exactly one doRequestFinished, also one
// refused before any request.
class CDAV2 : public QObject
{
    Q_OBJECT

public:
    enum EJob
    {
        eNoJob = 0,
        eGetLog = 1,
        ePutLog = 2,
        eGetBlob = 3,
        ePutBlob = 4
    };

    enum EStatusKind
    {
        eOk = 0,
        eRequestFailed = 1,
        eBadMessage = 2,
        eDestinationError = 3,
        eSourceError = 4
    };

    class CStatus
    {
    public:
        explicit CStatus(int kind = eOk)
            : m_Kind(kind)
        {
        }
        CStatus(int networkError, int httpStatus, int kind)
            : m_Kind(kind)
            , m_NetworkError(networkError)
            , m_HttpStatus(httpStatus)
        {
        }
        int m_Kind;
        int m_NetworkError = 99;
        int m_HttpStatus = 0;
    };

    explicit CDAV2(QObject* parent = nullptr);
    ~CDAV2() override;

    void getLog(const CTransferUrl2& url, const CPath& destination);
    void putLog(const CPath& source, const CTransferUrl2& url, uint offset, uint logPageSize);
    void getBlob(const CTransferUrl2& url, const CPath& destination);
    void putBlob(const CPath& source, const CTransferUrl2& url);
    QByteArray getMessageName() const { return m_MessageName; }
    // The longest message name, its "M" included, that a space's log
    // positions keep: a longer one could never be stored, and is no message.
    static constexpr int kMaxMessageNameBytes = 255;
    void abort();
    const CWebDAV2* engine() const { return &m_Engine; }

    // The bytes of a message file: header, name and the package.
    static QByteArray messageFileContent(const QByteArray& name, const QByteArray& package);

signals:
    void doProgress(qint64 done, qint64 total);
    void doRequestFinished(CDAV2::CStatus status);

public slots:
    void onRequestFinished(bool error);

private:
    void resetJob();
    void finish(const CStatus& status);
    CStatus engineStatus(int kind) const;
    bool makeParentFolder(const CPath& destination);
    void onGetLogFinished(bool error);
    void onGetBlobFinished(bool error);
    void onUploadFinished(bool error);

    CWebDAV2 m_Engine;
    CPath m_DestPath;
    int m_CurrentJob = eNoJob;
    QFile* m_File = nullptr;
    QByteArray m_MessageName;
};

Q_DECLARE_METATYPE(CDAV2::CStatus)
