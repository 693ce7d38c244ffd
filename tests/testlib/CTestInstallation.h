#pragma once

#include <QString>
#include <QTemporaryDir>

// An installation of the client for one test process: a program folder with
// the database server's programs linked from the build ("mysql/bin/",
// "mysql/share"), its data template and a revision file, and a home folder of
// its own (short, for the server's socket) that holds the data folder ".kl2/".
// prepare() points HOME and the working folder at them, so that the runtime
// data of the process, created afterwards, takes them.
//
// The destructor stops a server still running on the data folder.
class CTestInstallation
{
public:
    CTestInstallation();
    ~CTestInstallation();
    CTestInstallation(const CTestInstallation&) = delete;
    CTestInstallation& operator=(const CTestInstallation&) = delete;

    bool prepare(const QString& revision = QStringLiteral("2.4.000"));
    QString lastError() const { return m_LastError; }

    QString programPath() const { return m_Program.path() + QLatin1Char('/'); }
    QString homePath() const { return m_Home.path() + QLatin1Char('/'); }
    QString dataPath() const { return homePath() + QStringLiteral(".kl2/"); }
    QString databasePath() const { return dataPath() + QStringLiteral("mysql/"); }
    QString serverDataPath() const { return databasePath() + QStringLiteral("data/"); }
    QString socketPath() const { return serverDataPath() + QStringLiteral("mysql.sock"); }
    QString templateZip() const { return programPath() + QStringLiteral("mysql/data_template.zip"); }

    bool writeRevision(const QString& revision) const;
    // Runs SQL through the mysql client on the installation's server.
    bool runSql(const QString& sql, QString* output = nullptr) const;
    // The pid of the installation's start script, 0 when none runs.
    qint64 startScriptPid() const;
    // The pid in the server's pid file, 0 when there is none.
    qint64 serverPid() const;
    // Kills the start script and the server at once (SIGKILL), as a crash would.
    bool killServer() const;
    // Stops a server on the data folder through the admin program, waiting for its end.
    bool stopServer() const;

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
    mutable QString m_LastError;
};
