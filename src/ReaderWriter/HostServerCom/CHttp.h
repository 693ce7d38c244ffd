#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSharedPointer>
#include <QString>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The host-server protocol over HTTP (or HTTPS where the depot address says
// so), and the system's general HTTP client. Each request sends one HTTP
// request through the object's own network access manager; a host server
// authenticates the requests of a session by the session identifier of the
// log-in and a key code that changes with every reply. Redirects are followed
// by sending the request again to the target.
//
// Every request that is sent ends in exactly one terminal signal (its reply
// signal, an error, or a time-out that the owner answers with abort); a
// request refused before it is sent reports doInternalError as well.
class CHttp : public CPrototype<CHttp, 0, AProtocol, AProtocol>
{
    Q_OBJECT

public:
    static constexpr int kMaxRedirects = 5;
    // The most a reply that is no block of data may carry: log-in answers,
    // refusal documents, answers to uploads and posts.
    static constexpr qint64 kDocumentCap = 1048576;
    // The length a download asked for, kept with its reply; 0 is the whole object.
    static constexpr const char* kAskedLengthProperty = "klAskedLength";
    // Set on a reply found longer than allowed; nothing of it is handed on.
    static constexpr const char* kOversizedProperty = "klOversized";

    CHttp();
    CHttp(const CHttp& other);
    ~CHttp() override;

    bool initialize() override;
    void doCleanup() override;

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
    // Not spoken by host servers: answered with doInternalError.
    void createDirectory(const CTransferUrl2& url) override;
    void directoryExists(const CTransferUrl2& url) override;
    void fileExists(const CTransferUrl2& url) override;
    void deleteDirectory(const CTransferUrl2& url, ITransferData* transferData) override;
    bool isDAV() const override { return false; }
    bool isVerificationUnsupported(const QString& host, const QString& scheme) const override;
    void reset() override;

    // A proxy for this object's requests only (the connection test).
    void setProxy(const QNetworkProxy& proxy);
    bool setTransferData(ITransferData* transferData);
    bool checkAndCorrectRestoreID(CTransferUrl2& url, bool required);
    void restartTimer(int interval);
    void stopTimer();
    void setUserAgent(QNetworkRequest& request);

protected:
    void timerEvent(QTimerEvent* event) override;

protected slots:
    void onDownloadFinished(QNetworkReply* reply);
    void onLoginFinished(QNetworkReply* reply);
    void onUploadFinished(QNetworkReply* reply);
    void onPingFinished(QNetworkReply* reply);
    void onDeleteDirectoryFinished(QNetworkReply* reply);
    void onDeleteFileFinished(QNetworkReply* reply);
    void onCreateSpaceFinished(QNetworkReply* reply);
    void onMoveFinished(QNetworkReply* reply);
    void onPostFinished(QNetworkReply* reply);
    void onError(QNetworkReply::NetworkError error);
    void onPingError(QNetworkReply::NetworkError error);
    void onTransferProgress(qint64 bytesSent, qint64 bytesTotal);
    // Ends a reply that grows beyond what its request asked for, before it is buffered.
    void onReplyProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onFinish(QNetworkReply* reply);

private:
    enum TRestoreRule
    {
        eRestoreIDRequired,
        eRestoreIDRemoved,
        eRestoreIDLeftAlone
    };

    // Which requests keep the URL they were sent to while a redirect is followed.
    enum TKeptUrl
    {
        eKeptUntilRedirected,
        eKeptWhileResending
    };

    // Where a data reply names the whole length of what was asked for.
    enum TLengthRule
    {
        eHostServerLength,
        eContentLength
    };

    void readReply(QNetworkReply* reply, QByteArray& body);
    // Ends a reply that delivers its body as transfer data; a redirect outside
    // the host servers that ended on a web page is shown instead of read.
    // The reply checked against its field (fieldCheck reported when it is not
    // the one) and the time-out stopped; false when the request was aborted.
    // unreported: the reply failed without an error signal.
    bool openReply(QNetworkReply* reply, QNetworkReply* field, const char* fieldCheck, bool& unreported);
    void finishDataReply(QNetworkReply* reply, QNetworkReply*& field, const char* fieldCheck, TLengthRule lengthRule,
                         void (AProtocol::*signal)(ITransferData*), const char* signature);
    // Ends a reply whose body is all it delivers; whether it is to be reported.
    bool finishBodyReply(QNetworkReply* reply, QNetworkReply*& field, const char* fieldCheck, const char* name,
                         QByteArray& body);
    bool updateKeyCode(QNetworkReply* reply, ITransferData* transferData);

    void makeNetworkAccessManager();
    // Steps shared by every request: the restore-ID rule, a fresh request ID,
    // the validity check; false (reported) when the request must not be sent.
    bool prepareUrl(CTransferUrl2& url, TRestoreRule rule, const char* ruleText);
    // The request for the wire form of the URL, without user name and password:
    // the password is needed here only for the key code.
    QNetworkRequest buildRequest(const CTransferUrl2& url) const;
    // The URL prepared and kept for the reply, the request built for it; false
    // (reported) when the request must not be sent.
    bool openRequest(CTransferUrl2& url, TRestoreRule rule, const char* ruleText, TKeptUrl kept, const char* name,
                     QNetworkRequest& request);
    // The session's hold on the request data taken over; false (reported) when refused.
    bool takeTransferData(ITransferData* transferData);
    // The headers both upload forms send; false (reported) when nothing may be sent.
    bool prepareUpload(quint64 seekPos, quint64 length, const CTransferUrl2& url, bool hasSource,
                       QNetworkRequest& request);
    void setSessionHeaders(QNetworkRequest& request) const;
    void setOctetStream(QNetworkRequest& request) const;
    // Sends, stores the reply and starts the time-out.
    void send(QNetworkReply*& field, const QByteArray& verb, const QNetworkRequest& request, const QByteArray& body,
              QIODevice* device, bool withProgress, bool pingErrors);
    void dropReply(QNetworkReply*& field);
    void beginRequest();
    void refuse(const char* condition, int line);
    // Whether a redirect may be followed for the request of this field.
    bool acceptRedirect(QNetworkReply* reply, QNetworkReply* const& field, const QUrl& target);
    void classifyNetworkError(QNetworkReply* reply, QNetworkReply::NetworkError error, const QByteArray& body);
    bool showInBrowserAllowed(const QString& url) const;
    QNetworkReply* const* fieldOf(QNetworkReply* reply) const;

    QNetworkAccessManager* m_NetworkAccessManager = nullptr;
    bool m_ErrorOccurred = false;
    QNetworkReply* m_LoginReply = nullptr;
    QNetworkReply* m_DownloadReply = nullptr;
    QNetworkReply* m_UploadReply = nullptr;
    QNetworkReply* m_PingReply = nullptr;
    QNetworkReply* m_RemoveReply = nullptr;
    QNetworkReply* m_DeleteReply = nullptr;
    QNetworkReply* m_MoveReply = nullptr;
    QNetworkReply* m_CreateSpaceReply = nullptr;
    QNetworkReply* m_PostReply = nullptr;
    int m_ActualTimerID = 0;
    quint16 m_ErrorCount = 0;
    bool m_RequestAborted = false;
    quint64 m_TimeOut = 60000;
    quint64 m_RequestLength = 0;
    quint64 m_SeekPos = 0;
    CTransferUrl2 m_TransferURL;
    CTransferUrl2 m_DestinationURL;
    ITransferData* m_TransferData = nullptr;
    QByteArray m_UploadData;
    QSharedPointer<QIODevice> m_UploadDevice;
    bool m_Redirected = false;
    quint16 m_RedirectErrorCount = 0;
    bool m_InternalRedirect = false;
    QString m_RedirectURL;
    // Redirects followed for the current request, and whether a request is
    // being sent again to a redirect target.
    int m_RedirectCount = 0;
    bool m_Resending = false;
    bool m_HasOwnProxy = false;
    QNetworkProxy m_OwnProxy;
};
