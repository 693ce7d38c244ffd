#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "CKorvaluneInstance.h"

// One client of an end-to-end test: a real program with its own home, data
// folder and database server, its output in files of the test's folder, its
// database read through its own server's socket. The object ends the program
// it started at the latest: "shutdown" first, a kill of that process when it
// does not end in time.
class CE2EClient
{
public:
    CE2EClient(const QString& name, const QString& outputFolder);
    ~CE2EClient();
    CE2EClient(const CE2EClient&) = delete;
    CE2EClient& operator=(const CE2EClient&) = delete;

    QString name() const { return m_Name; }
    QString userName() const { return m_Name.toLower(); }
    // The device's global id: fixed per name, so that a failure names it.
    QByteArray deviceID() const;
    QString member() const;
    QString spaceRoot() const;
    QString homePath() const { return m_Instance.homePath(); }
    QString dataPath() const { return m_Instance.dataPath(); }
    QString socketPath() const { return dataPath() + QStringLiteral("mysql/data/mysql.sock"); }
    QString outputFile() const;
    QString lastError() const { return m_Error; }

    // Runs the set-up tool with this client's HOME.
    bool setUp(const QStringList& arguments);
    // Writes a preference before the program starts.
    bool setPreference(const QString& key, const QString& value);

    // Starts the program and waits until its core runs.
    bool start(int timeoutMs = 120000);
    // "Korvalune shutdown", then waits; kills the process it started when that takes too long.
    bool stop(int timeoutMs = 60000);
    // Kill -9 of the program and of its database server, as a power cut would
    // end them; true when both are gone.
    bool killHard();
    bool isRunning() const { return m_Process && m_Process->state() != QProcess::NotRunning; }

    // The single value of a query on the client's database, empty on failure (lastError).
    QString query(const QString& sql);
    // The last lines of the program's output and main log, for failure messages.
    QString tail(int lines = 40) const;
    // The last lines of one of the program's thread logs.
    QString logTail(const QString& logName, int lines) const;
    // Copies the program's logs beside its outputs.
    void keepLogs() const;

private:
    QString m_Name;
    QString m_OutputFolder;
    CKorvaluneInstance m_Instance;
    QProcess* m_Process = nullptr;
    int m_Starts = 0;
    QString m_Error;
};
