#pragma once

#include <QAuthenticator>
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>

#include "ReaderWriter/HostServerCom/CMultipartFormData.h"
#include "ReaderWriter/HostServerCom/CWebDAVSharedConnection.h"

class QNetworkAccessManager;
class QThread;

// The body of a PROPFIND: the display name only, or the properties that tell
// a file's size and a folder from a file.
enum CPropfindQuery
{
    ePropfindAll = 0,
    ePropfindDisplayName = 1
};

// One WebDAV or plain HTTP request at a time to the URL it was given, over the
// network access manager its thread keeps for the server and the credentials
// (so that kept-alive connections and an answered login carry over from one
// owner to the next, and never to other credentials). The end of every request that was
// sent is told by requestFinished; the owner then reads status, error, headers
// and body until it starts the next request. It knows nothing of depots: the
// owners decide what to send and how to judge the answer.
class CWebDAVImpl : public QObject
{
    Q_OBJECT

public:
    // Start offset and length of a GET; length 0 means to the end.
    class CDownloadRange
    {
    public:
        CDownloadRange(qint64 offset = 0, qint64 length = 0)
            : m_Offset(offset)
            , m_Length(length)
        {
        }
        bool operator==(const CDownloadRange& other) const
        {
            return m_Offset == other.m_Offset && m_Length == other.m_Length;
        }
        qint64 m_Offset;
        qint64 m_Length;
    };

    CWebDAVImpl();
    ~CWebDAVImpl() override;

    void setRequestURL(const QUrl& url);
    QUrl getRequestURL() const { return m_RequestURL; }
    // Both empty: the stored credentials stay.
    void setCredentials(const QString& userName, const QString& password);

    int getHttpStatusCode() const;
    int getNetworkError() const;
    QByteArray getResponseData();
    QString getRawHeader(const QByteArray& name) const;
    QVariant getHeader(QNetworkRequest::KnownHeaders header) const;
    // What this thread shares with every connection object for the request
    // URL's server and the credentials given.
    CWebDAVSharedConnection& sharedConnection();

    // The header value of a ranged GET ("bytes=..."); empty for none.
    static QByteArray rangeHeader(const CDownloadRange& range);
    // The "Host" header value of a URL.
    static QByteArray hostHeader(const QUrl& url);
    // The silence after which a request is given up; tests shorten it.
    static void setTimeoutForTests(int milliseconds);
    static int timeout();

public slots:
    void head();
    void propfind(CPropfindQuery query = ePropfindAll, int depth = 0);
    void get(CWebDAVImpl::CDownloadRange range = CDownloadRange(), QIODevice* dest = nullptr);
    void get(qint64 offset, qint64 length, QIODevice* dest = nullptr);
    void put(const QByteArray& content, bool overwrite = true);
    void put(QIODevice* content, bool overwrite = true);
    void put(QSharedPointer<QIODevice> content, bool overwrite = true);
    void del();
    void post(const QByteArray& content);
    void post(QIODevice* content);
    void post(QSharedPointer<QIODevice> content);
    void post(const CMultipartFormData& form);
    void move(const QUrl& url, bool overwrite = false);
    void mkcol();
    void abort();

signals:
    void requestFinished(bool error);
    void downloadProgress(qint64 done, qint64 total);
    void uploadProgress(qint64 done, qint64 total);

private slots:
    void onRequestFinished();
    void onReadyRead();
    void onDownloadProgress(qint64 done, qint64 total);
    void onUploadProgress(qint64 done, qint64 total);
    void onTimeout();
    void onSSLErrors(const QList<QSslError>& errors);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    QNetworkRequest prepareRequest(const char* method);
    void connectReply();
    void releaseReply();
    void restartTimeout(int milliseconds);
    void useSharedConnection();

    QAuthenticator m_Authenticator;
    // Whether m_Authenticator holds credentials that were answered to a challenge.
    bool m_Answered = false;
    QUrl m_RequestURL;
    QTimer m_Timeout;
    QPointer<QNetworkReply> m_Reply;
    QIODevice* m_DownloadBuffer = nullptr;
    QByteArray* m_BufferData;
    // The body of a reply that is not written into a download device.
    QByteArray m_Response;
    QBuffer m_Buffer;
    qint64 m_RemainingBytes = 0;
    std::shared_ptr<CWebDAVSharedConnection> m_Connection;
    QByteArray m_ConnectionKey;
    const QThread* m_ConnectionThread = nullptr;
    QNetworkAccessManager* m_NetworkAccessManager = nullptr;
    QString m_Method = QStringLiteral("ERROR");
    bool m_RangeComplete = false;
    bool m_TimedOut = false;
    // The server refused the credentials (or none were given): the request was
    // cut short and reads as refused authentication, not as cancelled.
    bool m_AuthenticationRefused = false;
};

Q_DECLARE_METATYPE(CWebDAVImpl::CDownloadRange)
Q_DECLARE_METATYPE(CPropfindQuery)
