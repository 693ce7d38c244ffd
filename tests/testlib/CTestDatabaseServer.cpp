#include "CTestDatabaseServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

#include "CTestServerTools.h"

namespace
{
// Socket paths are limited to about 107 bytes, so the folder stays short.
QString shortTempTemplate()
{
    return QStringLiteral("/tmp/kldb-XXXXXX");
}

bool copyRecursively(const QString& source, const QString& target)
{
    QDir sourceDir(source);
    if (!sourceDir.exists() || !QDir().mkpath(target))
        return false;
    const QFileInfoList entries =
        sourceDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyRecursively(entry.filePath(), to))
                return false;
        } else if (!QFile::copy(entry.filePath(), to)) {
            return false;
        }
    }
    return true;
}
} // namespace

CTestDatabaseServer::CTestDatabaseServer()
    : m_Dir(shortTempTemplate())
{
}

CTestDatabaseServer::~CTestDatabaseServer()
{
    if (m_Running)
        stop();
}

QString CTestDatabaseServer::basePath() const
{
    return m_Dir.path() + QLatin1Char('/');
}

bool CTestDatabaseServer::runningAsRoot()
{
    return ::geteuid() == 0;
}

QString CTestDatabaseServer::writeDefaultsFile(const QStringList& extraOptions)
{
    QStringList lines;
    lines << QStringLiteral("[mysqld]") << QStringLiteral("datadir=%1").arg(dataPath())
          << QStringLiteral("socket=%1").arg(socketPath()) << QStringLiteral("pid-file=%1server.pid").arg(basePath())
          << QStringLiteral("log-error=%1error.log").arg(basePath())
          // A server starting on a shared temporary folder deletes the
          // temporary tables of the servers of the tests running beside it.
          << QStringLiteral("tmpdir=%1tmp").arg(basePath()) << QStringLiteral("skip-networking")
          << QStringLiteral("innodb_log_file_size=8M") << QStringLiteral("innodb_buffer_pool_size=16M")
          // A throwaway server need not survive a crash: no flush per commit.
          << QStringLiteral("innodb_flush_log_at_trx_commit=0") << QStringLiteral("innodb_doublewrite=0")
          << QStringLiteral("innodb_buffer_pool_dump_at_shutdown=0") << QStringLiteral("innodb_buffer_pool_load_at_startup=0")
          << QStringLiteral("sql_mode=\"STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION\"");
    if (runningAsRoot())
        lines << QStringLiteral("user=root");
    lines << extraOptions;
    QDir().mkpath(basePath() + QStringLiteral("tmp"));
    const QString path = basePath() + QStringLiteral("my.cnf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QString();
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    file.close();
    m_DefaultsFile = path;
    m_Socket = socketPath();
    return path;
}

bool CTestDatabaseServer::installDataFolder(const QString& defaultsFile)
{
    const QString file = defaultsFile.isEmpty() ? (m_DefaultsFile.isEmpty() ? writeDefaultsFile() : m_DefaultsFile)
                                                : defaultsFile;
    QString output;
    return CTestServerTools::runTool(QStringLiteral("mysql_install_db"),
                                     {QStringLiteral("--defaults-file=%1").arg(file),
                                      QStringLiteral("--auth-root-authentication-method=normal"),
                                      QStringLiteral("--skip-test-db")},
                                     &output, 120000, QByteArray(), &m_LastError);
}

bool CTestDatabaseServer::copyDataFolder(const QString& templatePath)
{
    if (m_DefaultsFile.isEmpty())
        writeDefaultsFile();
    QDir(dataPath()).removeRecursively();
    if (!copyRecursively(templatePath, dataPath())) {
        m_LastError = QStringLiteral("cannot copy %1 to %2").arg(templatePath, dataPath());
        return false;
    }
    return true;
}

bool CTestDatabaseServer::start(const QString& defaultsFile, const QString& socket, int timeoutMs,
                                const QStringList& extraArguments)
{
    const QString file = defaultsFile.isEmpty() ? m_DefaultsFile : defaultsFile;
    if (!socket.isEmpty())
        m_Socket = socket;
    m_DefaultsFile = file;
    qint64 pid = 0;
    const QString program = m_UseStartScript ? QStringLiteral("mysqld_safe") : QStringLiteral("/usr/sbin/mariadbd");
    const QStringList arguments = QStringList{QStringLiteral("--defaults-file=%1").arg(file)} + extraArguments;
    if (!QProcess::startDetached(program, arguments, basePath(), &pid)) {
        m_LastError = program + QStringLiteral(" did not start");
        return false;
    }
    m_Running = true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QFile::exists(m_Socket) && CTestServerTools::ping(m_Socket))
            return true;
        QThread::msleep(50);
    }
    QFile log(basePath() + QStringLiteral("error.log"));
    log.open(QIODevice::ReadOnly);
    m_LastError = QStringLiteral("server did not answer on %1: %2").arg(m_Socket, QString::fromLocal8Bit(log.readAll()));
    return false;
}

bool CTestDatabaseServer::stop(int timeoutMs)
{
    if (!m_Running)
        return true;
    const bool ok = CTestServerTools::shutDown(m_Socket, timeoutMs, &m_LastError);
    // mysqladmin shutdown returns once the server has ended; mysqld_safe follows.
    QDeadlineTimer deadline(timeoutMs);
    while (QFile::exists(m_Socket) && !deadline.hasExpired())
        QThread::msleep(20);
    m_Running = false;
    return ok;
}

bool CTestDatabaseServer::runSql(const QString& sql, QString* output) const
{
    return CTestServerTools::runSql(m_Socket, sql, output, &m_LastError);
}
