#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real, throwaway MariaDB server for tests: its own data folder, option file
// and socket in a short temporary folder, started with mysqld_safe and stopped
// with mysqladmin.
class CTestDatabaseServer
{
public:
    CTestDatabaseServer();
    ~CTestDatabaseServer();
    CTestDatabaseServer(const CTestDatabaseServer&) = delete;
    CTestDatabaseServer& operator=(const CTestDatabaseServer&) = delete;

    bool isValid() const { return m_Dir.isValid(); }
    // The temporary folder everything lives in, ending with "/".
    QString basePath() const;
    QString socketPath() const { return basePath() + QStringLiteral("mysql.sock"); }
    QString dataPath() const { return basePath() + QStringLiteral("data/"); }
    QString defaultsFile() const { return m_DefaultsFile; }
    QString lastError() const { return m_LastError; }

    // Writes a minimal option file for this server (socket only, small logs).
    QString writeDefaultsFile(const QStringList& extraOptions = QStringList());
    // Prepares an empty data folder with mysql_install_db for the option file.
    bool installDataFolder(const QString& defaultsFile = QString());
    // Copies a prepared data folder (a template) into this server's data path.
    bool copyDataFolder(const QString& templatePath);
    // Starts mysqld_safe (or, when told so, the server program itself, which is
    // about a second faster) on the option file and waits until the socket answers.
    // Further arguments follow the option file, as the system's own start
    // passes them (such as "--skip-networking" or "--port=N").
    void setUseStartScript(bool useStartScript) { m_UseStartScript = useStartScript; }
    bool start(const QString& defaultsFile = QString(), const QString& socket = QString(), int timeoutMs = 60000,
               const QStringList& extraArguments = QStringList());
    bool stop(int timeoutMs = 60000);
    bool isRunning() const { return m_Running; }

    // Runs a statement through the mysql client; the output is returned.
    bool runSql(const QString& sql, QString* output = nullptr) const;

    // True when the process runs as root, which mysqld refuses without user=.
    static bool runningAsRoot();

private:
    QTemporaryDir m_Dir;
    QString m_DefaultsFile;
    QString m_Socket;
    mutable QString m_LastError;
    bool m_Running = false;
    bool m_UseStartScript = true;
};
