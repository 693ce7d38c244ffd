#pragma once

#include <QSqlDatabase>
#include <QString>

// The Qt handle of one database connection, registered under a name that is
// unique in the process.
class CDBConnectionPrivate
{
public:
    CDBConnectionPrivate() = default;
    ~CDBConnectionPrivate();
    CDBConnectionPrivate(const CDBConnectionPrivate&) = delete;
    CDBConnectionPrivate& operator=(const CDBConnectionPrivate&) = delete;

    // Appends the creation stamp "ddMMyyyyhhmmsszzz" and a process-wide counter
    // to the name (the driver name stands for an empty one) and registers the
    // connection under it. Objects made in one millisecond get distinct names.
    bool establishConnection(const QString& driverName, QString& connectionName);

    QSqlDatabase m_Database;
};
