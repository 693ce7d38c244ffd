#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "ReaderWriter/HostServerCom/CWebDAVSharedConnection.h"

// The shared connections of the calling thread, one per server and set of
// credentials: requests with other credentials never reuse a login. A shared
// connection that no connection object holds any more is let go after a
// while of disuse, so that idle connections to a server do not pile up.
class CWebDAVConnectionPool : public QObject
{
    Q_OBJECT

public:
    ~CWebDAVConnectionPool() override;

    // The shared connection of this thread for the URL's server and the
    // credentials.
    static std::shared_ptr<CWebDAVSharedConnection> get(const QUrl& url, const QString& userName,
                                                       const QString& password);
    // Lets go at once of this thread's shared connections nobody holds, so
    // that the next request starts without a connection or an answered login.
    static void releaseUnusedInThisThread();

    static QByteArray key(const QUrl& url, const QString& userName, const QString& password);

private slots:
    void onSweep();

private:
    CWebDAVConnectionPool();
    static CWebDAVConnectionPool* ofThisThread(bool create);

    QHash<QByteArray, std::shared_ptr<CWebDAVSharedConnection>> m_Connections;
    QTimer m_Sweep;
};
