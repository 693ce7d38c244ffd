#include "CE2EClient.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <signal.h>

#include "CTestServerTools.h"

CE2EClient::CE2EClient(const QString& name, const QString& outputFolder)
    : m_Name(name)
    , m_OutputFolder(outputFolder)
{
}

CE2EClient::~CE2EClient()
{
    stop(60000);
    delete m_Process;
    keepLogs();
}

void CE2EClient::keepLogs() const
{
    // The data folder goes with the client; its logs stay with the outputs.
    const QString target = QStringLiteral("%1%2-logs/").arg(m_OutputFolder, m_Name);
    QDir().mkpath(target);
    const QDir logs(dataPath() + QStringLiteral("logs"));
    for (const QString& name : logs.entryList(QStringList() << QStringLiteral("*.log"), QDir::Files)) {
        QFile::remove(target + name);
        QFile::copy(logs.absoluteFilePath(name), target + name);
    }
}

QByteArray CE2EClient::deviceID() const
{
    // 31 upper-case characters, as the program's own ids.
    return QCryptographicHash::hash(m_Name.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper().left(31);
}

QString CE2EClient::member() const
{
    return QStringLiteral("%1:%2:%3-device").arg(userName(), QString::fromLatin1(deviceID()), m_Name);
}

QString CE2EClient::spaceRoot() const
{
    return homePath() + QStringLiteral("Spaces/Shared/");
}

QString CE2EClient::outputFile() const
{
    return QStringLiteral("%1%2-run%3.out").arg(m_OutputFolder, m_Name).arg(m_Starts);
}

bool CE2EClient::setUp(const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment environment = m_Instance.environment();
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(m_Instance.programPath());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(KL_SETUP_TOOL_PATH), arguments);
    if (!tool.waitForFinished(120000)) {
        tool.kill();
        tool.waitForFinished(5000);
        m_Error = QStringLiteral("set-up tool did not end");
        return false;
    }
    const QString output = QString::fromUtf8(tool.readAll());
    QFile log(QStringLiteral("%1%2-setup.out").arg(m_OutputFolder, m_Name));
    if (log.open(QIODevice::Append))
        log.write(output.toUtf8());
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_Error = QStringLiteral("set-up of %1 failed: %2").arg(m_Name, output.right(2000));
        return false;
    }
    return true;
}

bool CE2EClient::setPreference(const QString& key, const QString& value)
{
    QDir().mkpath(QFileInfo(m_Instance.settingsFile()).absolutePath());
    QSettings settings(m_Instance.settingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool CE2EClient::start(int timeoutMs)
{
    if (isRunning()) {
        m_Error = m_Name + QStringLiteral(" runs already");
        return false;
    }
    delete m_Process;
    ++m_Starts;
    m_Process = new QProcess();
    m_Process->setProcessEnvironment(m_Instance.environment());
    m_Process->setWorkingDirectory(m_Instance.programPath());
    m_Process->setProcessChannelMode(QProcess::MergedChannels);
    m_Process->setStandardOutputFile(outputFile());
    m_Process->start(CKorvaluneInstance::programFile(), QStringList());
    if (!m_Process->waitForStarted(10000)) {
        m_Error = m_Name + QStringLiteral(" did not start: ") + m_Process->errorString();
        return false;
    }
    if (!m_Instance.waitForLogOf(m_Process, QStringLiteral("core started"), timeoutMs)) {
        m_Error = m_Name + QStringLiteral(" did not come up:\n") + tail();
        return false;
    }
    return true;
}

bool CE2EClient::stop(int timeoutMs)
{
    if (!isRunning())
        return true;
    m_Instance.run(QStringList() << QStringLiteral("shutdown"), timeoutMs);
    if (m_Process->waitForFinished(timeoutMs))
        return m_Process->exitStatus() == QProcess::NormalExit;
    m_Error = m_Name + QStringLiteral(" did not end after shutdown: killed");
    m_Process->kill();
    m_Process->waitForFinished(5000);
    // The database server outlives a killed program; it ends with its socket.
    if (QFileInfo::exists(socketPath()))
        CTestServerTools::shutDown(socketPath());
    return false;
}

bool CE2EClient::killHard()
{
    // The server's command line names this client's own data folder, which
    // no other process of the machine does.
    QList<qint64> servers = CTestServerTools::processesNaming(dataPath().toUtf8() + "mysql");
    // The wrapper first: it would start a killed server again.
    std::stable_partition(servers.begin(), servers.end(), [](qint64 pid) {
        return CTestServerTools::argumentsOf(pid).join(' ').contains("mysqld_safe");
    });
    if (m_Process && m_Process->state() != QProcess::NotRunning) {
        m_Process->kill();
        m_Process->waitForFinished(5000);
    }
    for (const qint64 pid : servers)
        ::kill(pid_t(pid), SIGKILL);
    QDeadlineTimer deadline(10000);
    for (const qint64 pid : servers) {
        while (CTestServerTools::isAlive(pid) && !deadline.hasExpired())
            QThread::msleep(50);
        if (CTestServerTools::isAlive(pid)) {
            m_Error = QStringLiteral("the database server of %1 outlived kill -9").arg(m_Name);
            return false;
        }
    }
    return !isRunning();
}

QString CE2EClient::query(const QString& sql)
{
    QString output;
    if (!CTestServerTools::runSql(socketPath(), QStringLiteral("SELECT ") + sql, &output, &m_Error,
                                  QStringLiteral("kl2")))
        return QString();
    return output.trimmed();
}

QString CE2EClient::logTail(const QString& logName, int lines) const
{
    QFile log(dataPath() + QStringLiteral("logs/") + logName);
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QStringList all = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    return QStringLiteral("--- %1 %2\n%3").arg(m_Name, logName, all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n')));
}

QString CE2EClient::tail(int lines) const
{
    const auto last = [lines](const QString& text) {
        const QStringList all = text.split(QLatin1Char('\n'));
        return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
    };
    QFile output(outputFile());
    const QString printed = output.open(QIODevice::ReadOnly) ? QString::fromUtf8(output.readAll()) : QString();
    return QStringLiteral("--- %1 output\n%2\n--- %1 main log\n%3")
        .arg(m_Name, last(printed), last(m_Instance.mainLog()));
}
