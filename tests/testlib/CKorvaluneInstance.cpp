#include "CKorvaluneInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "CTestServerTools.h"

CKorvaluneInstance::CKorvaluneInstance()
    : m_Dir(QStringLiteral("/tmp/klrun-XXXXXX"))
    , m_Environment(QProcessEnvironment::systemEnvironment())
{
    QDir().mkpath(homePath());
    QDir().mkpath(programPath());
    // What the start reads beside the program, as the build laid it out.
    const QDir build(CTestServerTools::buildProgramFolder());
    const QStringList entries = build.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        if (entry == QStringLiteral("Korvalune"))
            continue;
        QFile::link(build.absoluteFilePath(entry), programPath() + entry);
    }
    m_Environment.insert(QStringLiteral("HOME"), QDir::cleanPath(homePath()));
    m_Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), rootPath() + QStringLiteral("config"));
    m_Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_Environment.insert(QStringLiteral("KL_NO_MODAL_DIALOGS"), QStringLiteral("1"));
    m_Environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    m_Environment.remove(QStringLiteral("LC_ALL"));
}

CKorvaluneInstance::~CKorvaluneInstance()
{
    for (QProcess* process : qAsConst(m_Processes)) {
        if (process->state() != QProcess::NotRunning) {
            stop(process, 60000);
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        delete process;
    }
    // A database server this data folder may still run ends with its folder.
    const QString socket = dataPath() + QStringLiteral("mysql/data/mysql.sock");
    if (QFileInfo::exists(socket))
        CTestServerTools::shutDown(socket);
}

QString CKorvaluneInstance::programFile()
{
    return CTestServerTools::buildProgramFolder() + QStringLiteral("Korvalune");
}

QString CKorvaluneInstance::rootPath() const
{
    return m_Dir.path() + QLatin1Char('/');
}

QString CKorvaluneInstance::mainLog() const
{
    QFile file(mainLogFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString CKorvaluneInstance::settingsFile() const
{
    return rootPath() + QStringLiteral("config/Korvalune/Korvalune.ini");
}

QProcess* CKorvaluneInstance::start(const QStringList& arguments)
{
    auto* process = new QProcess();
    process->setProcessEnvironment(m_Environment);
    process->setWorkingDirectory(programPath());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(programFile(), arguments);
    process->waitForStarted(10000);
    m_Processes.append(process);
    return process;
}

int CKorvaluneInstance::run(const QStringList& arguments, int timeoutMs, QString* output)
{
    QProcess process;
    process.setProcessEnvironment(m_Environment);
    process.setWorkingDirectory(programPath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programFile(), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool CKorvaluneInstance::waitForLog(const QString& text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (mainLog().contains(text))
            return true;
        QThread::msleep(25);
    }
    return false;
}

bool CKorvaluneInstance::waitForLogOf(const QProcess* process, const QString& text, int timeoutMs) const
{
    const QString pidLine = QStringLiteral("Pid:  %1\n").arg(process->processId());
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QString log = mainLog();
        const int start = log.indexOf(pidLine);
        if (start >= 0 && log.indexOf(text, start) >= 0)
            return true;
        if (process->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(25);
    }
    return false;
}

int CKorvaluneInstance::stop(QProcess* process, int timeoutMs)
{
    run(QStringList() << QStringLiteral("shutdown"), timeoutMs);
    if (!process->waitForFinished(timeoutMs))
        return -1;
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QStringList CKorvaluneInstance::pidFiles() const
{
    return QDir(dataPath()).entryList(QStringList() << QStringLiteral("kl2_*.pid"), QDir::Files);
}
