#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A small reverse proxy on 127.0.0.1 in front of a WebDAV server that
// answers what a real server will not produce on demand: a request that
// matches a rule gets the rule's answer (or none at all, for a stall);
// everything else goes through unchanged. It records every request line.
class CFaultProxy : public QObject
{
    Q_OBJECT

public:
    struct CRule
    {
        QByteArray m_Method;
        // Matched against the request path; empty matches every path.
        QString m_Path;
        // A header the request must carry for the rule to apply.
        QByteArray m_Header;
        int m_Status = 500;
        QByteArray m_Body;
        QByteArray m_ExtraHeaders;
        // How often the rule answers; -1 for ever. A rule that is spent
        // lets requests through again.
        int m_Times = -1;
        // Never answer: the client must give up by itself.
        bool m_Stall = false;
        // Let the request through first and answer only afterwards.
        bool m_AfterForward = false;
    };

    explicit CFaultProxy(quint16 upstreamPort, QObject* parent = nullptr);
    ~CFaultProxy() override;

    bool start();
    quint16 port() const { return m_Server.serverPort(); }
    void addRule(const CRule& rule) { m_Rules.append(rule); }
    void clearRules() { m_Rules.clear(); }
    // "METHOD path" of every request, in order.
    QStringList requests() const { return m_Requests; }
    int count(const QByteArray& method) const;
    // Head and body of every request, as received.
    QList<QByteArray> rawRequests() const { return m_Raw; }
    void clearRequests()
    {
        m_Requests.clear();
        m_Raw.clear();
    }

private slots:
    void onNewConnection();
    void onReadyRead();

private:
    bool handle(QTcpSocket* client, const QByteArray& head, const QByteArray& body);
    QByteArray forward(const QByteArray& head, const QByteArray& body);
    static QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders);

    QTcpServer m_Server;
    quint16 m_Upstream;
    QList<CRule> m_Rules;
    QStringList m_Requests;
    QList<QByteArray> m_Raw;
    QMap<QTcpSocket*, QByteArray> m_Pending;
    QList<QTcpSocket*> m_Stalled;
};
