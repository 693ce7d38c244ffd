#include "CApacheDavServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace
{
const char* kApache = "/usr/sbin/apache2";
const char* kModules = "/usr/lib/apache2/modules";

void makeServerReadable(const QString& path)
{
    // The server runs as www-data: it must reach and write its folders.
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("www-data:www-data"), path});
}
} // namespace

CApacheDavServer::CApacheDavServer()
{
    QFile::setPermissions(m_Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

CApacheDavServer::~CApacheDavServer()
{
    stop();
}

bool CApacheDavServer::available(QString* why)
{
    if (!QFileInfo::exists(QString::fromLatin1(kApache))) {
        if (why)
            *why = QStringLiteral("apache2 is not installed");
        return false;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/htpasswd"))) {
        if (why)
            *why = QStringLiteral("htpasswd (apache2-utils) is not installed");
        return false;
    }
    return true;
}

quint16 CApacheDavServer::freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString CApacheDavServer::documentRoot() const
{
    return m_Dir.path() + QStringLiteral("/root");
}

QString CApacheDavServer::caCertificateFile() const
{
    return m_Dir.path() + QStringLiteral("/ca.pem");
}

bool CApacheDavServer::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_Error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                  + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool CApacheDavServer::makeCertificates()
{
    const QString d = m_Dir.path();
    QFile ext(d + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    return run(QStringLiteral("openssl"),
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Depot Test CA", "-keyout",
                d + "/ca.key", "-out", d + "/ca.pem"})
           && run(QStringLiteral("openssl"), {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                                              "-keyout", d + "/server.key", "-out", d + "/server.csr"})
           && run(QStringLiteral("openssl"),
                  {"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                   "-CAcreateserial", "-days", "2", "-extfile", d + "/server.ext", "-out", d + "/server.pem"});
}

bool CApacheDavServer::start(bool withHttps)
{
    if (!available(&m_Error))
        return false;
    if (!m_Dir.isValid()) {
        m_Error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString d = m_Dir.path();
    QDir().mkpath(documentRoot());
    QDir().mkpath(d + QStringLiteral("/lock"));
    if (!run(QStringLiteral("htpasswd"), {"-cbm", d + "/htpasswd", kUser, kPassword}))
        return false;
    if (withHttps && !makeCertificates())
        return false;
    m_Port = freePort();
    QString conf;
    conf += QStringLiteral("ServerRoot \"/etc/apache2\"\nPidFile %1/httpd.pid\nErrorLog %1/error.log\n"
                           "Mutex file:%1 default\nServerName 127.0.0.1\nListen 127.0.0.1:%2\n")
                .arg(d)
                .arg(m_Port);
    QStringList modules = {"mpm_event", "authz_core", "authn_core", "authn_file", "auth_basic", "authz_user",
                           "dav",       "dav_fs",     "dav_lock",   "dir"};
    if (withHttps)
        modules << "socache_shmcb" << "ssl";
    for (const QString& module : modules)
        conf += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(module, QLatin1String(kModules));
    if (geteuid() == 0)
        conf += QStringLiteral("User www-data\nGroup www-data\n");
    conf += QStringLiteral("DAVLockDB %1/lock/DAVLock\nDocumentRoot %2\nKeepAlive On\nMaxKeepAliveRequests 0\n"
                           "KeepAliveTimeout 30\nTimeout 60\nLimitRequestBody 0\n"
                           "<Directory %2>\n Dav On\n AllowOverride None\n AuthType Basic\n AuthName \"depot\"\n"
                           " AuthUserFile %1/htpasswd\n Require valid-user\n</Directory>\n")
                .arg(d, documentRoot());
    if (withHttps) {
        m_HttpsPort = freePort();
        conf += QStringLiteral("Listen 127.0.0.1:%1 https\nSSLSessionCache shmcb:%2/ssl_cache(512000)\n"
                               "<VirtualHost 127.0.0.1:%1>\n SSLEngine on\n SSLCertificateFile %2/server.pem\n"
                               " SSLCertificateKeyFile %2/server.key\n DocumentRoot %3\n</VirtualHost>\n")
                    .arg(m_HttpsPort)
                    .arg(d, documentRoot());
    }
    QFile file(d + QStringLiteral("/httpd.conf"));
    if (!file.open(QIODevice::WriteOnly)) {
        m_Error = QStringLiteral("cannot write the configuration");
        return false;
    }
    file.write(conf.toUtf8());
    file.close();
    QFile::setPermissions(d + QStringLiteral("/htpasswd"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (geteuid() == 0) {
        makeServerReadable(documentRoot());
        makeServerReadable(d + QStringLiteral("/lock"));
    }
    if (!run(QString::fromLatin1(kApache), {"-f", d + "/httpd.conf", "-k", "start"}))
        return false;
    m_Running = true;
    if (!waitUntilUp()) {
        QFile log(d + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        m_Error = QStringLiteral("the server did not come up: ") + QString::fromLocal8Bit(log.readAll());
        stop();
        return false;
    }
    return true;
}

bool CApacheDavServer::waitUntilUp()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_Port);
        if (socket.waitForConnected(500)) {
            socket.write("OPTIONS / HTTP/1.0\r\n\r\n");
            if (socket.waitForReadyRead(2000) && socket.readAll().startsWith("HTTP/1."))
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void CApacheDavServer::stop()
{
    if (!m_Running)
        return;
    m_Running = false;
    QFile pidFile(m_Dir.path() + QStringLiteral("/httpd.pid"));
    QElapsedTimer timer;
    timer.start();
    while (!pidFile.exists() && timer.elapsed() < 5000)
        QThread::msleep(20);
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    pidFile.close();
    if (pid <= 0)
        return;
    QProcess::execute(QStringLiteral("kill"), {QString::number(pid)});
    // The folder goes with the fixture: wait until the server has let it go.
    timer.restart();
    while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && timer.elapsed() < 10000)
        QThread::msleep(20);
}

QString CApacheDavServer::depotUrl(const QString& path, bool https, bool withCredentials) const
{
    const QString credentials = withCredentials
                                    ? QString::fromUtf8(QUrl::toPercentEncoding(QString::fromLatin1(kUser))) + QLatin1Char(':')
                                          + QString::fromUtf8(QUrl::toPercentEncoding(QString::fromLatin1(kPassword)))
                                          + QLatin1Char('@')
                                    : QString();
    return (https ? QStringLiteral("davs://") : QStringLiteral("dav://")) + credentials + QStringLiteral("127.0.0.1:")
           + QString::number(https ? m_HttpsPort : m_Port) + QLatin1Char('/')
           + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

QUrl CApacheDavServer::httpUrl(const QString& path, bool https, bool withCredentials) const
{
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(https ? m_HttpsPort : m_Port);
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    if (withCredentials) {
        url.setUserName(QString::fromLatin1(kUser));
        url.setPassword(QString::fromLatin1(kPassword));
    }
    return url;
}

bool CApacheDavServer::makeFolder(const QString& relative) const
{
    const bool ok = QDir().mkpath(documentRoot() + QLatin1Char('/') + relative);
    if (ok && geteuid() == 0)
        makeServerReadable(documentRoot());
    return ok;
}

QByteArray CApacheDavServer::readFile(const QString& relative) const
{
    QFile file(documentRoot() + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool CApacheDavServer::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = documentRoot() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    if (geteuid() == 0)
        makeServerReadable(documentRoot());
    return ok;
}

bool CApacheDavServer::exists(const QString& relative) const
{
    return QFileInfo::exists(documentRoot() + QLatin1Char('/') + relative);
}
