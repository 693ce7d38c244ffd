#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QNetworkReply>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "ReaderWriter/HostServerCom/APrototypeBase.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/ITransferData.h"

// A physical protocol: sends single requests to one depot on behalf of one
// logical protocol or transfer operation and reports each outcome by a
// signal. Made by number through the factory of AProtocol (getProtocol picks
// the number for a URL), owned and driven by exactly one owner in its thread.
class AProtocol : public QObject, public APrototypeBase
{
    Q_OBJECT

public:
    // The error codes of the whole transfer stack.
    enum TInternalErrorType
    {
        eForbidden = 0,
        eExpectationFailed = 1,
        eDisabledForMaintenance = 2,
        eDisabledByOwner = 3,
        eSpaceDeleted = 4,
        ePhysicalDiskLimitReached = 5,
        eRepositoryDiskLimitReached = 6,
        eRepositoryTrafficLimitReached = 7,
        eGeneralDisableFlag = 8,
        eSpaceReadOnly = 9,
        eDisabledByProvider = 10,
        eDisabledToRestore = 11,
        eSpaceHasNoMoreHost = 12,
        eWritingDestination = 13,
        eReadingSource = 14,
        eAuthenticationFailed = 15,
        eFatalServerError = 16,
        eMessageWaitForSlot = 17,
        eInternalServerError = 18,
        eBadRequest = 19,
        eMethodNotAllowed = 20,
        eConflict = 21,
        eBadGateway = 22,
        eNotFound = 23,
        eExists = 24,
        eRequestRangeNotSatisfiable = 25,
        eShowInBrowser = 26,
        eRedirectedToUnknownWebsite = 27,
        eProxyNotReachable = 28,
        eHostNotReachable = 29,
        eCriticalLogErrorFileNotFound = 30,
        eWebDAVRedirect = 31,
        eDepotNotFound = 32,
        eServerPanic = 33,
        eS3AccessFailed = 34,
        eUnknownError = 36,
        eServiceUnavailable = 37
    };
    Q_ENUM(TInternalErrorType)

    AProtocol();
    // A copy starts like a new object; only the prototype part is copied.
    AProtocol(const AProtocol& other);
    ~AProtocol() override;

    virtual void download(quint64 seekPos, quint64 maximumLength, const CTransferUrl2& url, bool useRange) = 0;
    virtual void login(const CTransferUrl2& url) = 0;
    // The caller gives the protocol one hold on the transfer data.
    virtual void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                        const QByteArray& data) = 0;
    virtual void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                        QSharedPointer<QIODevice> source) = 0;
    virtual void uploadPerPost(const CTransferUrl2& url, const QByteArray& body) = 0;
    virtual void abort() = 0;
    virtual void ping(const CTransferUrl2& url, const QByteArray& body) = 0;
    virtual void del(const CTransferUrl2& url, ITransferData* transferData) = 0;
    virtual void createSpace(const CTransferUrl2& url, ITransferData* transferData, const QByteArray& body) = 0;
    virtual void move(const CTransferUrl2& source, const CTransferUrl2& destination, int unused, bool directory,
                      ITransferData* transferData) = 0;
    virtual void createDirectory(const CTransferUrl2& url) = 0;
    virtual void directoryExists(const CTransferUrl2& url) = 0;
    virtual void fileExists(const CTransferUrl2& url) = 0;
    virtual void deleteDirectory(const CTransferUrl2& url, ITransferData* transferData) = 0;
    virtual bool isDAV() const = 0;
    // Whether the depot host cannot confirm an upload afterwards.
    virtual bool isVerificationUnsupported(const QString& host, const QString& scheme) const = 0;
    // Forgets the per-request redirect state.
    virtual void reset() = 0;

    // A new physical protocol for the URL, owned by the caller; null when the
    // URL is invalid or names no supported protocol.
    static AProtocol* getProtocol(const CTransferUrl2& transferUrl);
    static QString networkErrorToString(QNetworkReply::NetworkError error);
    // The metatypes that queued connections of the transfer stack carry.
    static void registerMetaTypes();

signals:
    void doDownloadComplete(ITransferData* data);
    void doLoginSuccessful(ITransferData* data);
    void doUploadComplete(ITransferData* data);
    void doCreateSpaceComplete(ITransferData* data);
    void doUploadAllComplete();
    void doUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void doInternalError(AProtocol::TInternalErrorType error);
    void doTimeOut();
    void doPingSuccessful(QByteArray body);
    void doProxyError(QNetworkReply::NetworkError error);
    void doProxyAuthenticationFailed();
    void doMoveFinished();
    void doMoveFailed();
    void doDirectoryCreated(bool success);
    void doDirectoryExists(bool success);
    void doFileExists(bool success, qint64 size);
    void doDeleted();
    void doDeleteDirectorySuccessful();
    void doShowInBrowser(QString url);
    void doCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition);
    void doPostSuccessful(QByteArray result);

protected:
    // Hands reply data to the receivers of a data signal: a clone with one
    // hold per receiver is emitted, and the sender's own object released.
    void emitTransferData(void (AProtocol::*signal)(ITransferData*), const char* signature, ITransferData* data);
    // Emits doInternalError once control is back in the event loop, so that a
    // request refused while it is being made still ends with a signal.
    void failLater(TInternalErrorType error);
};

Q_DECLARE_METATYPE(AProtocol::TInternalErrorType)
