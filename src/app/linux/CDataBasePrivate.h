#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CDataBase;

// The command lines of the local database server, fixed once per process:
// the start through the server's start script on the program's option file,
// data folder and socket, and the stop through the admin program over that
// socket. Each list element is one argument; no shell is involved.
class CDataBasePrivate
{
public:
    CDataBasePrivate();
    explicit CDataBasePrivate(CDataBase* owner);
    virtual ~CDataBasePrivate();
    CDataBasePrivate(const CDataBasePrivate&) = delete;
    CDataBasePrivate& operator=(const CDataBasePrivate&) = delete;

    void initialize();

    // The database user's password for the admin program, written to a
    // defaults file only its owner can read (from its creation on), never
    // onto a command line. Empty when the user has no password; the path is
    // then empty too. The caller removes the file once the program has ended.
    QString writeAdminPasswordFile() const;
    static QString adminPasswordFilePath();

    // The start scripts of this data folder that run, with the shells they
    // fork. After its server has stopped a script lingers for a moment; when
    // it then finds the pid file of a newly started server, it takes its own
    // server for crashed and starts it again beside the new one. A script
    // whose server died restarts it the same way.
    QList<qint64> startScriptProcesses() const;
    bool isStartScriptRunning() const;
    // The server processes of this data folder: the server program (also
    // behind a wrapper about to run it) whose data folder is this one. A
    // server of the same program folder for another data folder is not one.
    QList<qint64> serverProcesses() const;
    bool isServerProcess(qint64 pid) const;

    // The data folder a command line names: its last "--datadir=", else the
    // "datadir" of the option file it names ("--defaults-file=", then
    // "--defaults-extra-file="); empty when it names none.
    static QString dataFolderOf(const QStringList& arguments);
    // The "datadir" of the server's groups in the text of an option file.
    static QString dataFolderOfOptionText(const QString& text);
    // Whether a folder is this installation's server data folder.
    bool isThisDataFolder(const QString& folder) const;

    CDataBase* m_Owner = nullptr;
    QString m_MysqlProgram;
    QString m_MysqlSafeProgram;
    QString m_MysqlWorkingDir;
    QStringList m_MysqlParams;
    QString m_MysqlAdminProgram;
    QString m_MysqlAdminWorkingDir;
    QStringList m_MysqlAdminParams;
    // The client libraries asked for their version, in this order: the file
    // name and its version number.
    QList<QPair<QString, int>> m_ClientLibraries;

private:
    // The command lines of the running processes, by process id; ended
    // processes (their command line is empty) are left out.
    static QList<QPair<qint64, QStringList>> commandLines();
    QString m_DataFolder;
};
