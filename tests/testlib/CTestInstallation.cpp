#include "CTestInstallation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>

#include "CTestServerTools.h"

CTestInstallation::CTestInstallation()
    : m_Home(QStringLiteral("/tmp/klh-XXXXXX"))
    , m_Program(QStringLiteral("/tmp/klp-XXXXXX"))
{
}

CTestInstallation::~CTestInstallation()
{
    if (CTestServerTools::isAlive(serverPid()) || CTestServerTools::isAlive(startScriptPid()))
        stopServer();
    if (CTestServerTools::isAlive(serverPid()) || CTestServerTools::isAlive(startScriptPid()))
        killServer();
}

bool CTestInstallation::prepare(const QString& revision)
{
    if (!m_Home.isValid() || !m_Program.isValid()) {
        m_LastError = QStringLiteral("no temporary folders");
        return false;
    }
    const QString source = CTestServerTools::buildProgramFolder() + QStringLiteral("mysql/");
    const QString target = programPath() + QStringLiteral("mysql/");
    if (!QDir().mkpath(target + QStringLiteral("bin"))) {
        m_LastError = QStringLiteral("cannot create ") + target;
        return false;
    }
    // The links of the build's program folder, to the same programs.
    const QFileInfoList programs = QDir(source + QStringLiteral("bin")).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo& program : programs) {
        if (!QFile::link(program.symLinkTarget(), target + QStringLiteral("bin/") + program.fileName())) {
            m_LastError = QStringLiteral("cannot link ") + program.fileName();
            return false;
        }
    }
    if (programs.size() < 3 || !QFile::link(QFileInfo(source + QStringLiteral("share")).symLinkTarget(),
                                            target + QStringLiteral("share"))) {
        m_LastError = QStringLiteral("no database programs in ") + source;
        return false;
    }
    if (!QFile::copy(source + QStringLiteral("data_template.zip"), templateZip())) {
        m_LastError = QStringLiteral("no data template in ") + source;
        return false;
    }
    if (!writeRevision(revision))
        return false;
    qputenv("HOME", m_Home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (homePath() + QStringLiteral("config")).toLocal8Bit());
    if (!QDir::setCurrent(m_Program.path())) {
        m_LastError = QStringLiteral("cannot enter ") + programPath();
        return false;
    }
    return true;
}

bool CTestInstallation::writeRevision(const QString& revision) const
{
    QFile file(programPath() + QStringLiteral("VERSION"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_LastError = QStringLiteral("cannot write the revision file");
        return false;
    }
    file.write(revision.toLatin1() + "\n");
    return true;
}

bool CTestInstallation::runSql(const QString& sql, QString* output) const
{
    return CTestServerTools::runSql(socketPath(), sql, output, &m_LastError, QStringLiteral("kl2"));
}

qint64 CTestInstallation::serverPid() const
{
    QFile file(serverDataPath() + QStringLiteral("Korvalune2Database.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

qint64 CTestInstallation::startScriptPid() const
{
    // The start script runs in a shell; its command line names this data folder.
    const QByteArray dataFolder = QFile::encodeName(serverDataPath());
    for (const qint64 pid : CTestServerTools::processesNaming("--datadir=" + dataFolder.left(dataFolder.size() - 1))) {
        const QList<QByteArray> arguments = CTestServerTools::argumentsOf(pid);
        if (arguments.size() > 1 && arguments.at(1).endsWith("mysqld_safe"))
            return pid;
    }
    return 0;
}

bool CTestInstallation::killServer() const
{
    const qint64 script = startScriptPid();
    const qint64 server = serverPid();
    // The script first: it would start the server again.
    if (script > 0)
        ::kill(pid_t(script), SIGKILL);
    if (server > 0)
        ::kill(pid_t(server), SIGKILL);
    QDeadlineTimer deadline(10000);
    while ((CTestServerTools::isAlive(script) || CTestServerTools::isAlive(server)) && !deadline.hasExpired())
        QThread::msleep(20);
    return !CTestServerTools::isAlive(script) && !CTestServerTools::isAlive(server);
}

bool CTestInstallation::stopServer() const
{
    if (QFileInfo::exists(socketPath()))
        CTestServerTools::shutDown(socketPath());
    const qint64 script = startScriptPid();
    QDeadlineTimer deadline(30000);
    while ((CTestServerTools::isAlive(serverPid()) || CTestServerTools::isAlive(script)) && !deadline.hasExpired())
        QThread::msleep(20);
    return !CTestServerTools::isAlive(serverPid()) && !CTestServerTools::isAlive(script);
}
