#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// What the requests of one thread to one server with one set of credentials
// share: the network access manager with its kept-alive connections and its
// answered login, and the folders seen to exist there. Every transfer makes
// connection objects of its own; without this each of them would open a new
// connection and be challenged for the login again.
class CWebDAVSharedConnection
{
public:
    CWebDAVSharedConnection();
    ~CWebDAVSharedConnection();
    CWebDAVSharedConnection(const CWebDAVSharedConnection&) = delete;
    CWebDAVSharedConnection& operator=(const CWebDAVSharedConnection&) = delete;

    QNetworkAccessManager* manager() const { return m_Manager; }

    // A folder is known once a file was placed in it. Knowing it is only a
    // hint: whoever skips a look because of it must still cope with the
    // folder having gone meanwhile, and forget it then.
    bool isFolderKnown(const QString& folder) const { return m_KnownFolders.contains(folder); }
    void rememberFolder(const QString& folder);
    void forgetFolder(const QString& folder) { m_KnownFolders.remove(folder); }

private:
    friend class CWebDAVConnectionPool;
    QNetworkAccessManager* m_Manager;
    QSet<QString> m_KnownFolders;
    bool m_UsedSinceSweep = true;
};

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
    // How many shared connections this thread holds (for tests).
    static int countInThisThread();
    // Lets go of this thread's shared connections nobody holds (for tests and
    // at the end of the thread's work).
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
