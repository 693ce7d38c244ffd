#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A home folder and a program folder of their own for starts of the real
// program: the program runs from this build's executable with the program
// folder as its current folder (which holds links to what the build put
// beside the executable) and the home folder as HOME.
class CKorvaluneInstance
{
public:
    CKorvaluneInstance();
    ~CKorvaluneInstance();
    CKorvaluneInstance(const CKorvaluneInstance&) = delete;
    CKorvaluneInstance& operator=(const CKorvaluneInstance&) = delete;

    bool isValid() const { return m_Dir.isValid(); }
    static QString programFile();
    QString rootPath() const;
    QString homePath() const { return rootPath() + QStringLiteral("home/"); }
    QString programPath() const { return rootPath() + QStringLiteral("program/"); }
    QString dataPath() const { return homePath() + QStringLiteral(".kl2/"); }
    // The log of the main thread of the last run (or the running one).
    QString mainLogFile() const { return dataPath() + QStringLiteral("logs/MainThread_log.log"); }
    QString mainLog() const;
    QString settingsFile() const;
    QProcessEnvironment environment() const { return m_Environment; }
    void setEnvironmentValue(const QString& name, const QString& value) { m_Environment.insert(name, value); }

    // Starts the program and leaves it running; the object ends it at the latest.
    QProcess* start(const QStringList& arguments = QStringList());
    // Runs the program to its end; -1 when it did not end in time.
    int run(const QStringList& arguments = QStringList(), int timeoutMs = 60000, QString* output = nullptr);
    // Waits until the main log holds the text.
    bool waitForLog(const QString& text, int timeoutMs = 60000) const;
    // Waits until the log of this process (found by its pid line) holds the text.
    bool waitForLogOf(const QProcess* process, const QString& text, int timeoutMs = 60000) const;
    // Stops the running instance with "shutdown" and waits for it.
    int stop(QProcess* process, int timeoutMs = 60000);

    // Pid files in the data folder.
    QStringList pidFiles() const;

private:
    QTemporaryDir m_Dir;
    QProcessEnvironment m_Environment;
    QList<QProcess*> m_Processes;
};
