#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QSharedPointer>
#include <QStateMachine>
#include <QString>
#include <QVariant>

#include "ReaderWriter/HostServerCom/CMultipartFormData.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"
#include "misc/CPath.h"

class QAbstractState;

// Carries out one WebDAV request at a time against a depot as a chain of
// small states, each sending one HTTP request and choosing from its reply
// where the chain goes on. The chains are built once; a request only picks
// its first state. Every request ends with exactly one requestFinished.
class CWebDAV2 : public QObject
{
    Q_OBJECT

public:
    enum ERequestType
    {
        eUploadBlob = 0,
        eUploadMessage = 1,
        eDownload = 2,
        eDownloadToDevice = 3,
        eMove = 4,
        eDelete = 5,
        eMkCol = 6,
        eExists = 7,
        eUploadSupportForm = 8
    };

    // Network error code and HTTP status of the last reply.
    class CRequestStatus
    {
    public:
        CRequestStatus(int networkError = 99, int httpStatus = 0)
            : m_NetworkError(networkError)
            , m_HttpStatus(httpStatus)
        {
        }
        QString toString() const;
        int m_NetworkError;
        int m_HttpStatus;
    };

    CWebDAV2();
    ~CWebDAV2() override;

    CRequestStatus getStatus() const;
    QByteArray getResponse() const;
    QString getRawHeader(const QByteArray& name) const;
    QVariant getHeader(QNetworkRequest::KnownHeaders header) const;
    // The whole remote file's size as the last reply states it.
    qint64 getRemoteSize(bool* ok) const;
    qint64 getContentLength() const { return m_ContentLength; }
    void setContentLength(qint64 length) { m_ContentLength = length; }
    QIODevice* device() const { return m_Device; }
    const QByteArray& data() const { return m_Data; }
    const CMultipartFormData& formData() const { return m_FormData; }
    CWebDAVImpl::CDownloadRange getRange() const { return m_Range; }
    void setRange(const CWebDAVImpl::CDownloadRange& range) { m_Range = range; }
    uint getLogPageSize() const;
    CTransferUrl2 getUrl(int slot);
    CPath getPath(int slot) const { return m_Paths.value(slot); }
    void setPath(int slot, const CPath& path) { m_Paths[slot] = path; }
    bool isRunning() const { return m_Running; }
    // Numeric identity of the connection in log lines.
    quintptr identity() const { return quintptr(m_Impl.data()); }

    // Cuts the running HTTP request short; the chain then ends as failed.
    void abort();

    // The base of the growing pauses between retries; tests shorten it.
    static void setSleepUnitForTests(int milliseconds);
    static int sleepUnit();

public slots:
    void uploadBlob(QIODevice* src, const CTransferUrl2& dest);
    void uploadBlob(const QByteArray& src, const CTransferUrl2& dest);
    void uploadMessage(QIODevice* src, const CTransferUrl2& dest, const CTransferUrl2& temp, uint logPageSize);
    void uploadMessage(const QByteArray& src, const CTransferUrl2& dest, const CTransferUrl2& temp, uint logPageSize);
    void download(const CTransferUrl2& src, CWebDAVImpl::CDownloadRange range = CWebDAVImpl::CDownloadRange());
    void download(const CTransferUrl2& src, QIODevice* dest);
    void move(const CTransferUrl2& src, const CTransferUrl2& dest);
    void del(const CTransferUrl2& src);
    void createDirectory(const CTransferUrl2& url);
    void exists(const CTransferUrl2& url);
    void uploadSupportForm(const CMultipartFormData& data, const CTransferUrl2& dest);

signals:
    void requestFinished(bool error);
    void downloadProgress(qint64 bytes, qint64 total);
    void uploadProgress(qint64 bytes, qint64 total);

private slots:
    void success();
    void fail();
    void onDownloadProgress(qint64 bytes, qint64 total);

private:
    // Starts a request; false (and nothing changed) when one still runs.
    bool init(const CTransferUrl2& url, const CPath& first, const CPath& second, QIODevice* device,
              ERequestType request);
    void buildChains();

    QSharedPointer<CWebDAVImpl> m_Impl;
    QStateMachine m_StateMachine;
    CTransferUrl2 m_Url;
    QMap<int, CPath> m_Paths;
    QIODevice* m_Device = nullptr;
    QByteArray m_Data;
    CMultipartFormData m_FormData;
    CWebDAVImpl::CDownloadRange m_Range;
    uint m_LogPageSize = 0;
    qint64 m_ContentLength = 0;
    QMap<int, QAbstractState*> m_InitialSteps;
    bool m_Running = false;
    QAbstractState* m_SuccessState = nullptr;
    QAbstractState* m_FailState = nullptr;
    ERequestType m_Request = eExists;
    // The folder a blob goes into, without credentials; and where the blob
    // chain goes on when that folder has held a blob before.
    QString m_BlobFolder;
    QAbstractState* m_BlobKnownFolderStart = nullptr;
};
