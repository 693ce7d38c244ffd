#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrlQuery>

class QThread;
class CStandInHostServerWorker;

// A host server for tests, on 127.0.0.1 and a free port, in a thread of its
// own. It speaks the host-server protocol as the client expects it: log-in
// with a rolling key code, GET by position and length (a range only for
// plain files outside the accounts), PUT at a position or appended with
// the MD5 check, REMOVE/DELETE/RENAME, refusal documents. It stores what is
// uploaded and serves it back, checks the session, key code, restore ID and
// request ID of every request it must, and records every request. Rules make
// it answer a given request otherwise: refuse, redirect, delay, hang or close.
//
// Files are kept by their URL path ("/spaces/S1/protolog/last.log"); an
// account is a path prefix with a user and a hexadecimal password.
class CStandInHostServer : public QObject
{
    Q_OBJECT

public:
    struct TRequest
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        // Header names in lower case.
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
        qint64 bodyLength = 0;
        int status = 0;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
        QString queryItem(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    };

    struct TRule
    {
        enum TAction
        {
            // status, headers and body as given; nothing is processed.
            eRespond,
            // 302 to location (relative or absolute); with internalRedirect the
            // header "InternalRedirect: T". A session request is checked and
            // its next code sent along.
            eRedirect,
            // Served normally after delayMs.
            eDelay,
            // Never answered (until releaseHeld or the server stops).
            eHang,
            // Served (what it changes is changed), but never answered.
            eHangAfterServing,
            // The connection is closed without an answer.
            eClose,
            // Served (what it changes is changed), then the connection is
            // closed without an answer.
            eCloseAfterServing
        };
        // Empty matches any.
        QByteArray method;
        QString pathContains;
        QByteArray bodyStartsWith;
        // Matching requests let through before the rule fires, and how often
        // it fires then (-1: always).
        int skip = 0;
        int times = 1;
        TAction action = eRespond;
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QString location;
        bool internalRedirect = false;
        // Whether a redirect of a session request names the next code.
        bool sendNextCode = true;
        int delayMs = 0;
    };

    CStandInHostServer();
    ~CStandInHostServer() override;

    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // kl2: requests must carry a positive restore ID ("Y3RID") where the
    // client sends one (everything but ping, create and folder deletion).
    void addAccount(const QString& root, const QString& user, const QString& passwordHex, bool kl2);

    void setFile(const QString& path, const QByteArray& content);
    QByteArray file(const QString& path) const;
    bool hasFile(const QString& path) const;
    void removeFile(const QString& path);
    QStringList files() const;

    void addRule(const TRule& rule);
    // Answers every key request ("serverkey") with this key block as the
    // server's public key, in place of the block set before.
    void setServerKeyBlock(const QByteArray& block);
    void clearRules();
    void releaseHeld();

    QList<TRequest> requests() const;
    QList<TRequest> requests(const QByteArray& method, const QString& pathContains = QString()) const;
    void clearRequests();
    // Bodies longer than this are recorded by length only.
    void setRecordedBodyLimit(qint64 limit);
    // Requests refused for a missing or wrong session or key code.
    int keyCodeFailures() const;
    // Requests whose target or headers held an account's password.
    int secretLeaks() const;
    int connectionCount() const;

    static QByteArray expectedKeyCode(const QByteArray& nextCode, const QString& passwordHex);
    static QByteArray refusalDocument(quint32 status, int errorCode, quint64 restoreID = 0, quint64 logOffset = 0,
                                      quint64 lastLog = 0, bool brokenClosingTag = false);

signals:
    void requestHandled();

private:
    friend class CStandInHostServerWorker;

    struct TAccount
    {
        QString root;
        QString user;
        QString password;
        bool kl2 = false;
    };
    struct TSession
    {
        QString root;
        QByteArray nextCode;
    };

    // All state below is guarded by m_Mutex; the worker thread reads and
    // writes it while it handles a request.
    mutable QMutex m_Mutex;
    QList<TAccount> m_Accounts;
    QHash<QByteArray, TSession> m_Sessions;
    QMap<QString, QByteArray> m_Files;
    QList<TRule> m_Rules;
    QList<int> m_RuleSeen;
    QList<TRequest> m_Requests;
    qint64 m_RecordedBodyLimit = 65536;
    int m_KeyCodeFailures = 0;
    int m_SecretLeaks = 0;
    int m_Connections = 0;

    QThread* m_Thread = nullptr;
    CStandInHostServerWorker* m_Worker = nullptr;
    quint16 m_Port = 0;
};
