#pragma once

#include <QSet>
#include <QString>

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
