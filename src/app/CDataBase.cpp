#include "app/CDataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSqlQuery>
#include <QThread>

#include "IniFile/CDatabaseIniFile.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "app/linux/CDataBasePrivate.h"
#include "threading/exceptions/exceptionFrame.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBConnectionSettings.h"
#include "dbapi/CDataBaseConnectionError.h"
#include "system/CProcess.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// "10.11.19" as numbers; missing parts count as 0, a part's trailing letters are ignored.
QList<int> versionParts(const QString& version)
{
    QList<int> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        int digits = 0;
        while (digits < part.size() && part.at(digits).isDigit())
            ++digits;
        parts << part.left(digits).toInt();
    }
    while (parts.size() < 3)
        parts << 0;
    return parts;
}

bool versionAtLeast(const QString& version, const QString& minimum)
{
    const QList<int> have = versionParts(version);
    const QList<int> need = versionParts(minimum);
    for (int i = 0; i < 3; ++i) {
        if (have.at(i) != need.at(i))
            return have.at(i) > need.at(i);
    }
    return true;
}
} // namespace

CDataBase::CDataBase()
    : QObject(nullptr)
    , m_Private(new CDataBasePrivate(this))
{
}

CDataBase::~CDataBase()
{
    delete m_Private;
}

// ---- whether a server of this installation runs ------------------------------------

bool CDataBase::isRunning()
{
    CGlobalData* data = CGlobalData::instance();
    const QString pidFile = data->getDatabasePidFile(true);
    QFile file(pidFile);
    if (file.exists() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        file.close();
        bool ok = false;
        const qint64 pid = line.toLongLong(&ok, 10);
        // Only a server of this data folder counts: not a server that the
        // same program folder runs for another home, nor an unrelated
        // process that got the number since.
        if (ok && pid > 0 && CProcess::isProcessRunning(pid, QString(), QString()) && m_Private->isServerProcess(pid))
            return true;
        // The server removes its pid file when it stops in order: one that
        // names an ended process was left by a server that was killed.
        if (ok && pid > 0)
            writeRepairMarkerAfterKill();
        if (!QFile::remove(pidFile)) {
            KL_WARNING << "failed to remove old pid file:" << pidFile;
        }
    }
    return !m_Private->serverProcesses().isEmpty();
}

// ---- start ---------------------------------------------------------------------------

bool CDataBase::startUp()
{
    removeAdminPasswordFile(0);
    if (CIniFileSettings::instance()->getBackupDBAtStartUp() && !m_BackupDone) {
        m_BackupDone = backupDB(QStringLiteral("mysql.zip"), true);
        if (!m_BackupDone) {
            KL_CRITICAL << "failed to backup db at startup, aborting startUp ...";
            return false;
        }
    }
    // A server whose shutdown this process has just launched still answers for
    // a moment; it is not taken for a running one.
    if (m_ShutdownLaunched)
        waitForStoppingServer();
    // A server that runs and does not answer is on its way down (the earlier
    // process quit just now) or on its way up (the start of an earlier
    // process that was killed meanwhile, whose script may not have started
    // it yet): it is awaited. Once it has gone a fresh one starts; one that
    // stays silent is reported as running, as before.
    if ((isRunning() || m_Private->isStartScriptRunning()) && awaitAnswerOrEnd() != eGone)
        return true;
    return catchAndLog("startUp", false, [this] { return startServer(); });
}

bool CDataBase::startServer()
{
    // The script of a server that stopped just now would start that server
    // again once the new one has written its pid file.
    if (m_Private->isStartScriptRunning())
        waitForStoppingServer();
    {
        CDatabaseIniFile optionFile;
        optionFile.checkSettings();
    }
    if (!checkDataBaseInit()) {
        KL_CRITICAL << "check database init returned false, aborting ...";
        return false;
    }
    const QFileInfo errorLog(CGlobalData::instance()->getDatabaseErrorLogFile(true));
    m_ErrorLogOffset = errorLog.exists() ? errorLog.size() : 0;

    qint64 pid = 0;
    if (!CProcess::startDetached(m_Private->m_MysqlSafeProgram, m_Private->m_MysqlParams, m_Private->m_MysqlWorkingDir,
                                 pid))
        return false;
    m_ShutdownLaunched = false;
    const bool started = CProcess::waitForProcessStarted(pid, m_Timings.m_LaunchWaitMs);
    QThread::msleep(ulong(m_Timings.m_PauseAfterLaunchMs));
    if (started)
        checkForRecovery(m_Timings.m_RecoveryWaitMs);

    bool lastResult = started;
    bool answered = false;
    for (int attempt = 0; attempt < m_Timings.m_VersionAttempts && !answered; ++attempt) {
        if (!CProcess::isProcessRunning(pid, QString(), QString())) {
            if (!lastResult) {
                KL_CRITICAL << "database server ended before it answered";
                return false;
            }
            answered = true;
            break;
        }
        QString version;
        lastResult = getServerVersion(version);
        if (lastResult) {
            answered = true;
            break;
        }
        QThread::msleep(ulong(m_Timings.m_VersionIntervalMs));
        QCoreApplication::processEvents();
    }
    if (!answered) {
        KL_CRITICAL << "database server did not answer after" << m_Timings.m_VersionAttempts << "attempts";
        return false;
    }
    if (checkForRepairPending())
        return true;
    shutDown(true);
    return false;
}

bool CDataBase::waitForStoppingServer()
{
    const int polls = qMax(1, m_Timings.m_StoppingServerWaitMs / 100);
    for (int poll = 0; poll < polls; ++poll) {
        if (!isRunning() && !m_Private->isStartScriptRunning()) {
            m_ShutdownLaunched = false;
            return true;
        }
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
    KL_WARNING << "database server still running after its shutdown";
    return false;
}

CDataBase::TServerState CDataBase::awaitAnswerOrEnd()
{
    const int polls = qMax(1, m_Timings.m_StoppingServerWaitMs / 100);
    for (int poll = 0;; ++poll) {
        QString version;
        if (getServerVersion(version))
            return eAnswers;
        if (!isRunning() && !m_Private->isStartScriptRunning()) {
            m_ShutdownLaunched = false;
            return eGone;
        }
        if (poll + 1 >= polls)
            break;
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
    // A start script that lingers without a server is no server.
    if (!isRunning())
        return eGone;
    KL_WARNING << "database server runs and does not answer";
    return eSilent;
}

// ---- stop ----------------------------------------------------------------------------

void CDataBase::endStartScripts()
{
    QList<qint64> scripts = m_Private->startScriptProcesses();
    if (scripts.isEmpty())
        return;
    KL_DEBUG << "ending the start script of the database server";
    QElapsedTimer timer;
    timer.start();
    // Killed again until none is left: a script may fork a shell that is
    // about to run the server.
    while (!scripts.isEmpty()) {
        for (qint64 pid : qAsConst(scripts))
            CProcess::killProcess(pid);
        if (timer.elapsed() >= m_Timings.m_ScriptEndWaitMs) {
            KL_CRITICAL << "start script of the database server does not end";
            return;
        }
        QThread::msleep(20);
        scripts = m_Private->startScriptProcesses();
    }
}

bool CDataBase::shutDown(bool wait)
{
    removeAdminPasswordFile(0);
    // The start script restarts a server that died. Were it left running, the
    // server it starts after a shutdown that found nothing to stop would be
    // left without its program: it goes first, whatever the server's state.
    endStartScripts();
    if (!isRunning())
        return true;
    // A server that does not answer was just started by the script, or is on
    // its way down: it is awaited until it answers or has gone.
    switch (awaitAnswerOrEnd()) {
    case eGone:
        return true;
    case eSilent: {
        // It cannot be asked to stop; it gets the signal that stands for the
        // same request.
        const QList<qint64> servers = m_Private->serverProcesses();
        KL_CRITICAL << "database server does not answer, ending it:" << servers;
        bool ended = true;
        for (qint64 server : servers) {
            CProcess::stopProcess(server);
            if (wait)
                ended = CProcess::waitForProcessStopped(server, m_Timings.m_AdminWaitMs) && ended;
        }
        m_ShutdownLaunched = true;
        if (!ended)
            return false;
        m_BackupDone = false;
        return true;
    }
    case eAnswers:
        break;
    }
    QStringList arguments = m_Private->m_MysqlAdminParams;
    const QString passwordFile = m_Private->writeAdminPasswordFile();
    if (!passwordFile.isEmpty())
        arguments.prepend(QStringLiteral("--defaults-extra-file=%1").arg(passwordFile));
    qint64 pid = 0;
    if (!CProcess::startDetached(m_Private->m_MysqlAdminProgram, arguments, m_Private->m_MysqlAdminWorkingDir, pid)) {
        KL_CRITICAL << "failed to startProcessDetached" << quoted(m_Private->m_MysqlAdminWorkingDir)
                    << quoted(m_Private->m_MysqlAdminProgram) << arguments.join(QLatin1Char(' '));
        removeAdminPasswordFile(0);
        return false;
    }
    m_ShutdownLaunched = true;
    if (!passwordFile.isEmpty()) {
        m_AdminPid = pid;
        m_AdminPasswordFile = passwordFile;
    }
    if (wait) {
        const bool ended = CProcess::waitForProcessStopped(pid, m_Timings.m_AdminWaitMs);
        // Long read by now, also by an admin program that is still waiting.
        m_AdminPid = 0;
        removeAdminPasswordFile(0);
        if (!ended)
            return false;
    }
    m_BackupDone = false;
    return true;
}

void CDataBase::removeAdminPasswordFile(int waitMs)
{
    if (m_AdminPid > 0) {
        // The admin program reads the file when it starts.
        if (CProcess::isProcessRunning(m_AdminPid, QString(), QString()) &&
            (waitMs <= 0 || !CProcess::waitForProcessStopped(m_AdminPid, waitMs)))
            return;
        m_AdminPid = 0;
    }
    const QString path =
        m_AdminPasswordFile.isEmpty() ? CDataBasePrivate::adminPasswordFilePath() : m_AdminPasswordFile;
    m_AdminPasswordFile.clear();
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        KL_CRITICAL << "failed to remove" << quoted(path);
    }
}

// ---- versions ------------------------------------------------------------------------

bool CDataBase::getClientVersion(QString& version)
{
    version.clear();
    m_ClientIsConnectorC = false;
    QStringList tried;
    for (int i = 0; i < m_Private->m_ClientLibraries.size(); ++i) {
        const QPair<QString, int>& candidate = m_Private->m_ClientLibraries.at(i);
        QLibrary library(candidate.first, candidate.second);
        typedef const char* (*TClientInfo)();
        const TClientInfo clientInfo = reinterpret_cast<TClientInfo>(library.resolve("mysql_get_client_info"));
        if (!clientInfo) {
            library.unload();
            tried << candidate.first;
            continue;
        }
        version = QString::fromLocal8Bit(clientInfo());
        KL_DEBUG << quoted(version);
        library.unload();
        // Only the first library is the server's own client.
        m_ClientIsConnectorC = i > 0;
        return !version.isEmpty();
    }
    for (const QString& path : tried)
        KL_CRITICAL << QStringLiteral("failed to resolve: %1 from %2").arg(QStringLiteral("mysql_get_client_info"), path);
    return false;
}

CDBConnection* CDataBase::serverConnection(const QString& name)
{
    // Without the schema as default database: a server whose data folder lost
    // the schema still answers, and the consistency step can bring it back.
    CDBConnectionSettings settings = CDBConnectionSettings::processDefaults();
    settings.m_DatabaseName.clear();
    auto* connection = new CDBConnection(name, QString(), settings);
    // It is asked while the server comes up or goes down: no answer is
    // expected then, and the callers tell when one never came.
    connection->setServerMayBeAbsent(true);
    return connection;
}

bool CDataBase::getServerVersion(QString& version)
{
    version.clear();
    CDBConnection* connection = nullptr;
    const bool result = catchAndLog("getServerVersion", false, [&] {
        try {
            connection = serverConnection(QStringLiteral("testKL"));
            if (!connection->aquireConnection()) {
                KL_CRITICAL << "failed to aquire connection";
                return false;
            }
            bool executed = false;
            {
                QSqlQuery query(connection->getConnection());
                query.prepare(QStringLiteral("SHOW variables where VARIABLE_NAME = 'version'"));
                executed = connection->executeQuery(query);
                if (executed && query.first())
                    version = query.value(1).toString().split(QLatin1Char('-')).first();
                connection->forgetQuery(&query);
                query.clear();
            }
            connection->releaseConnection();
            return executed;
        } catch (Exceptions::CDataBaseConnectionError* exception) {
            // The start polls until the server answers; no line per attempt.
            delete exception;
            return false;
        }
    });
    delete connection;
    return result;
}

bool CDataBase::versionsMatch(const QString& clientVersion, const QString& serverVersion, bool clientIsConnectorC)
{
    if (!clientIsConnectorC)
        return clientVersion == serverVersion;
    return versionAtLeast(clientVersion, QStringLiteral("3.0.0")) && versionAtLeast(serverVersion, minimumServerVersion());
}
