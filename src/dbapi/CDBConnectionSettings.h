#pragma once

#include <QString>

// Where and how a database connection connects. The process has one set of
// defaults, taken from CGlobalData (the database user and password are
// settings there); a test or a tool points every later connection of the
// process at another server by replacing them, or hands a set to one
// connection alone.
class CDBConnectionSettings
{
public:
    CDBConnectionSettings() = default;

    // The values CGlobalData gives; the socket is data folder + "mysql/data/" + socket name.
    static CDBConnectionSettings fromGlobalData();
    // The process defaults: those set last, else fromGlobalData().
    static CDBConnectionSettings processDefaults();
    static void setProcessDefaults(const CDBConnectionSettings& settings);
    static void resetProcessDefaults();

    bool isValid() const { return m_ConnectionType >= 0; }

    int m_ConnectionType = -1; // index into the driver table of CDBConnection
    QString m_HostName;
    QString m_DatabaseName;
    QString m_UserName;
    QString m_Password;
    QString m_ConnectOptions; // the client options, without the socket
    QString m_SocketPath;     // appended to the options as ";UNIX_SOCKET=" when not empty
    int m_Port = -1;
};
