#pragma once

#include <QString>
#include <QStringList>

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
    // defaults file only its owner can read, never onto a command line. Empty
    // when the user has no password; the path is then empty too.
    QString writeAdminPasswordFile() const;

    // Whether a start script of this data folder still runs. After its server
    // has stopped the script lingers for a moment; when it then finds the pid
    // file of a newly started server, it takes its own server for crashed and
    // starts it again beside the new one.
    bool isStartScriptRunning() const;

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
};
