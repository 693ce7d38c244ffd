#include "CTestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "dbapi/CDBSchema.h"

CTestDatabase::CTestDatabase()
{
    m_Server.setUseStartScript(false);
}

CTestDatabase::~CTestDatabase()
{
    stop();
}

QString CTestDatabase::templatePath()
{
    const QString binary = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KL_TEST_BINARY_DIR"));
    return binary + QStringLiteral("/db_template/data");
}

bool CTestDatabase::start()
{
    m_LastError.clear();
    if (!m_Server.isValid()) {
        m_LastError = QStringLiteral("no temporary folder for the server");
        return false;
    }
    if (!QFileInfo::exists(templatePath() + QStringLiteral("/kl2"))) {
        m_LastError = QStringLiteral("no database template at %1 (run the kl_database fixture)").arg(templatePath());
        return false;
    }
    m_Server.writeDefaultsFile();
    if (!m_Server.copyDataFolder(templatePath()) || !m_Server.start())
        return false;
    CDBConnectionSettings::setProcessDefaults(settings());
    return true;
}

bool CTestDatabase::stop()
{
    CDBConnectionSettings::resetProcessDefaults();
    return m_Server.stop();
}

CDBConnectionSettings CTestDatabase::settings() const
{
    CDBConnectionSettings settings;
    settings.m_ConnectionType = 1;
    settings.m_HostName = QStringLiteral("localhost");
    settings.m_DatabaseName = CDBSchema::databaseName();
    settings.m_UserName = QStringLiteral("root");
    settings.m_ConnectOptions = QStringLiteral("MYSQL_OPT_RECONNECT=1;CLIENT_FOUND_ROWS=1");
    settings.m_SocketPath = m_Server.socketPath();
    settings.m_Port = 3333;
    return settings;
}

bool CTestDatabase::runSql(const QString& sql, QString* output) const
{
    return m_Server.runSql(sql, output);
}

bool CTestDatabase::clearTables() const
{
    // DELETE is much faster than TRUNCATE on the few rows a test leaves.
    QString sql;
    for (const QString& table : CDBSchema::tableNames())
        sql += QStringLiteral("DELETE FROM kl2.%1;").arg(table);
    return runSql(sql);
}
