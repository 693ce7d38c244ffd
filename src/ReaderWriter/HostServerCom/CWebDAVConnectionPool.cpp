#include "ReaderWriter/HostServerCom/CWebDAVConnectionPool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QThread>
#include <QThreadStorage>

#include "threading/assertions/assertion.h"

namespace
{
// Long enough to carry a queue of transfers over the gaps between them,
// short beside the time a server keeps an idle connection open.
constexpr int kSweepMs = 30000;

QThreadStorage<CWebDAVConnectionPool*> s_Pools;

// The main thread outlives the application object; its pool must go while
// the application still exists, like every network access manager.
void releaseMainThreadPool()
{
    if (s_Pools.hasLocalData())
        s_Pools.setLocalData(nullptr);
}
} // namespace

CWebDAVConnectionPool::CWebDAVConnectionPool()
{
    m_Sweep.setInterval(kSweepMs);
    if (!connect(&m_Sweep, &QTimer::timeout, this, &CWebDAVConnectionPool::onSweep))
        klThrowAssert("connectRes", __FILE__, __LINE__);
}

CWebDAVConnectionPool::~CWebDAVConnectionPool() = default;

CWebDAVConnectionPool* CWebDAVConnectionPool::ofThisThread(bool create)
{
    if (s_Pools.hasLocalData() && s_Pools.localData())
        return s_Pools.localData();
    if (!create)
        return nullptr;
    auto* pool = new CWebDAVConnectionPool();
    s_Pools.setLocalData(pool);
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread())
        qAddPostRoutine(releaseMainThreadPool);
    return pool;
}

QByteArray CWebDAVConnectionPool::key(const QUrl& url, const QString& userName, const QString& password)
{
    // The credentials take part only as a digest: the key is kept longer
    // than any request and must not be another copy of the password.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(userName.toUtf8());
    hash.addData(QByteArray(1, '\0'));
    hash.addData(password.toUtf8());
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.scheme().toLower().toUtf8() + "://" + url.host(QUrl::FullyEncoded).toLower().toUtf8() + ':'
           + QByteArray::number(url.port(defaultPort)) + ' ' + hash.result().toHex();
}

std::shared_ptr<CWebDAVSharedConnection> CWebDAVConnectionPool::get(const QUrl& url, const QString& userName,
                                                                    const QString& password)
{
    CWebDAVConnectionPool* pool = ofThisThread(true);
    std::shared_ptr<CWebDAVSharedConnection>& connection = pool->m_Connections[key(url, userName, password)];
    if (!connection)
        connection.reset(new CWebDAVSharedConnection());
    connection->m_UsedSinceSweep = true;
    if (!pool->m_Sweep.isActive())
        pool->m_Sweep.start();
    return connection;
}

void CWebDAVConnectionPool::releaseUnusedInThisThread()
{
    CWebDAVConnectionPool* pool = ofThisThread(false);
    if (!pool)
        return;
    for (auto it = pool->m_Connections.begin(); it != pool->m_Connections.end();) {
        if (it.value().use_count() == 1)
            it = pool->m_Connections.erase(it);
        else
            ++it;
    }
}

void CWebDAVConnectionPool::onSweep()
{
    for (auto it = m_Connections.begin(); it != m_Connections.end();) {
        if (it.value().use_count() == 1 && !it.value()->m_UsedSinceSweep) {
            it = m_Connections.erase(it);
            continue;
        }
        it.value()->m_UsedSinceSweep = false;
        ++it;
    }
    if (m_Connections.isEmpty())
        m_Sweep.stop();
}
