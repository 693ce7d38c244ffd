#include "dbapi/CDBConnectionPrivate.h"

#include <QAtomicInteger>
#include <QDateTime>

#include "threading/logging/createLogStream.h"

namespace
{
QAtomicInteger<quint32> s_ConnectionCounter;
}

CDBConnectionPrivate::~CDBConnectionPrivate()
{
    if (m_Database.isValid() && m_Database.isOpen())
        m_Database.close();
}

bool CDBConnectionPrivate::establishConnection(const QString& driverName, QString& connectionName)
{
    if (!QSqlDatabase::isDriverAvailable(driverName)) {
        KL_CRITICAL << "driver not available: " << ("\"" + driverName + "\"");
        return false;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmsszzz")) +
                          QLatin1Char('_') + QString::number(s_ConnectionCounter.fetchAndAddRelaxed(1) + 1);
    if (connectionName.isEmpty())
        connectionName = driverName + stamp;
    else
        connectionName += stamp;
    if (QSqlDatabase::contains(connectionName)) {
        KL_CRITICAL << "Connection:" << driverName << connectionName << "already or still exists.";
        return false;
    }
    m_Database = QSqlDatabase::addDatabase(driverName, connectionName);
    return m_Database.isValid();
}
