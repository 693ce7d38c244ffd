#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "CStandInHostServer.h"

// The network side of the stand-in host server: lives in the server's
// thread, reads requests from its connections and answers them.
class CStandInHostServerWorker : public QObject
{
    Q_OBJECT

public:
    explicit CStandInHostServerWorker(CStandInHostServer* server);
    ~CStandInHostServerWorker() override;

public slots:
    quint16 listen();
    void stop();
    void releaseHeld();

private:
    struct TConnection
    {
        QByteArray buffer;
        bool headersDone = false;
        bool continueSent = false;
        qint64 bodyLength = 0;
        CStandInHostServer::TRequest request;
        QByteArray target;
        bool busy = false;
    };

    struct TResponse
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool parseHeaders(TConnection& connection);
    void handle(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const TResponse& response, bool close);
    // The answer of the host server itself, with the shared state locked.
    TResponse serve(const CStandInHostServer::TRequest& request, bool& close);
    TResponse serveLocked(const CStandInHostServer::TRequest& request);
    TResponse serveDownload(const CStandInHostServer::TRequest& request, const QString& root);
    TResponse serveUpload(const CStandInHostServer::TRequest& request, const QString& root);
    // A plain file asked for by an HTTP range, as another web server answers.
    static TResponse serveRange(const CStandInHostServer::TRequest& request, const QByteArray& content);
    // Checks session and key code; the reply then carries the next code.
    bool checkSession(const CStandInHostServer::TRequest& request, const QString& root, TResponse& response);
    const CStandInHostServer::TAccount* accountFor(const QString& path) const;
    int matchRule(const CStandInHostServer::TRequest& request);

    CStandInHostServer* m_Server;
    QTcpServer* m_TcpServer = nullptr;
    QHash<QTcpSocket*, TConnection> m_Connections;
    QList<QPointer<QTcpSocket>> m_Held;
};
