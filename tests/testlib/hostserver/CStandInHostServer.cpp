#include "CStandInHostServer.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include "CStandInHostServerWorker.h"
#include "KLDeployment.h"

CStandInHostServer::CStandInHostServer() = default;

CStandInHostServer::~CStandInHostServer()
{
    if (m_Worker) {
        QMetaObject::invokeMethod(m_Worker, "stop", Qt::BlockingQueuedConnection);
        m_Worker->deleteLater();
    }
    if (m_Thread) {
        m_Thread->quit();
        m_Thread->wait();
        delete m_Thread;
    }
}

bool CStandInHostServer::start()
{
    m_Thread = new QThread();
    m_Thread->setObjectName(QStringLiteral("StandInHostServer"));
    m_Worker = new CStandInHostServerWorker(this);
    m_Worker->moveToThread(m_Thread);
    m_Thread->start();
    quint16 port = 0;
    QMetaObject::invokeMethod(m_Worker, "listen", Qt::BlockingQueuedConnection, Q_RETURN_ARG(quint16, port));
    m_Port = port;
    return port != 0;
}

quint16 CStandInHostServer::port() const
{
    return m_Port;
}

QString CStandInHostServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_Port);
}

void CStandInHostServer::addAccount(const QString& root, const QString& user, const QString& passwordHex, bool kl2)
{
    QMutexLocker lock(&m_Mutex);
    m_Accounts.append({root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'), user, passwordHex, kl2});
}

void CStandInHostServer::setFile(const QString& path, const QByteArray& content)
{
    QMutexLocker lock(&m_Mutex);
    m_Files.insert(path, content);
}

QByteArray CStandInHostServer::file(const QString& path) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Files.value(path);
}

bool CStandInHostServer::hasFile(const QString& path) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Files.contains(path);
}

void CStandInHostServer::removeFile(const QString& path)
{
    QMutexLocker lock(&m_Mutex);
    m_Files.remove(path);
}

QStringList CStandInHostServer::files() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Files.keys();
}

void CStandInHostServer::addRule(const TRule& rule)
{
    QMutexLocker lock(&m_Mutex);
    m_Rules.append(rule);
    m_RuleSeen.append(0);
}

void CStandInHostServer::setServerKeyBlock(const QByteArray& block)
{
    QMutexLocker lock(&m_Mutex);
    for (int i = m_Rules.size() - 1; i >= 0; --i) {
        if (m_Rules.at(i).pathContains == QLatin1String("/serverkey.htm")) {
            m_Rules.removeAt(i);
            m_RuleSeen.removeAt(i);
        }
    }
    TRule rule;
    rule.method = "POST";
    rule.pathContains = QStringLiteral("/serverkey.htm");
    rule.times = -1;
    rule.body = "<?xml version=\"1.0\"?><korvalune><publickey>" + block + "</publickey></korvalune>";
    m_Rules.append(rule);
    m_RuleSeen.append(0);
}

void CStandInHostServer::clearRules()
{
    QMutexLocker lock(&m_Mutex);
    m_Rules.clear();
    m_RuleSeen.clear();
}

void CStandInHostServer::releaseHeld()
{
    if (m_Worker)
        QMetaObject::invokeMethod(m_Worker, "releaseHeld", Qt::BlockingQueuedConnection);
}

QList<CStandInHostServer::TRequest> CStandInHostServer::requests() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Requests;
}

QList<CStandInHostServer::TRequest> CStandInHostServer::requests(const QByteArray& method,
                                                                 const QString& pathContains) const
{
    QMutexLocker lock(&m_Mutex);
    QList<TRequest> found;
    for (const TRequest& request : m_Requests) {
        if ((method.isEmpty() || request.method == method)
            && (pathContains.isEmpty() || request.path.contains(pathContains)))
            found.append(request);
    }
    return found;
}

void CStandInHostServer::clearRequests()
{
    QMutexLocker lock(&m_Mutex);
    m_Requests.clear();
}

void CStandInHostServer::setRecordedBodyLimit(qint64 limit)
{
    QMutexLocker lock(&m_Mutex);
    m_RecordedBodyLimit = limit;
}

int CStandInHostServer::keyCodeFailures() const
{
    QMutexLocker lock(&m_Mutex);
    return m_KeyCodeFailures;
}

int CStandInHostServer::secretLeaks() const
{
    QMutexLocker lock(&m_Mutex);
    return m_SecretLeaks;
}

int CStandInHostServer::connectionCount() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Connections;
}

QByteArray CStandInHostServer::expectedKeyCode(const QByteArray& nextCode, const QString& passwordHex)
{
    // Written from the protocol, not taken from the client: both must agree.
    const QByteArray password = QByteArray::fromHex(passwordHex.toUtf8());
    QByteArray combined;
    for (int i = 0; i < password.size(); ++i) {
        const char n = i < nextCode.size() ? nextCode.at(i) : '\0';
        combined.append(password.at(i) == n ? char(KL_KEYCODE_SUBSTITUTE_BYTE) : char(password.at(i) ^ n));
    }
    return QCryptographicHash::hash(combined, QCryptographicHash::Md5).toHex().toUpper();
}

QByteArray CStandInHostServer::refusalDocument(quint32 status, int errorCode, quint64 restoreID, quint64 logOffset,
                                               quint64 lastLog, bool brokenClosingTag)
{
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><velmistarova><status>" + QByteArray::number(status)
                          + "</status>";
    if (restoreID || logOffset || lastLog) {
        document += "<restoreid>" + QByteArray::number(restoreID) + "</restoreid><logoffset>"
                    + QByteArray::number(logOffset) + "</logoffset><lastlog>" + QByteArray::number(lastLog)
                    + "</lastlog>";
    }
    document += "<errorcode>" + QByteArray::number(errorCode) + "</errorcode>";
    document += brokenClosingTag ? "<velmistarova>" : "</velmistarova>";
    return document;
}
