#pragma once

#include <QString>

#include "CTestDatabaseServer.h"
#include "dbapi/CDBConnectionSettings.h"

// The database of one test binary: a copy of the template data folder that
// the CTest fixture "kl_database" prepared with the kl2 schema, served by a
// server of its own on a socket of its own. start() also points every later
// connection of the process at it (CDBConnectionSettings process defaults),
// so that code under test that makes its own database objects finds it.
//
// In a test's CMakeLists.txt:
//   kl_add_qtests(LIBS kl_dbapi kl_testdb FIXTURES kl_database)
// In the test:
//   CTestDatabase m_Database;                        // member of the test class
//   void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
//   void cleanupTestCase() { m_Database.stop(); }
class CTestDatabase
{
public:
    CTestDatabase();
    ~CTestDatabase();
    CTestDatabase(const CTestDatabase&) = delete;
    CTestDatabase& operator=(const CTestDatabase&) = delete;

    // The template data folder of this build's test run.
    static QString templatePath();

    bool start();
    bool stop();

    // Connection settings for this server (socket, root, schema kl2).
    CDBConnectionSettings settings() const;
    // Runs SQL through the mysql client on this server (utf8mb4).
    bool runSql(const QString& sql, QString* output = nullptr) const;
    // Deletes every row of every table of the schema, for tests that need a clean start.
    bool clearTables() const;

    CTestDatabaseServer& server() { return m_Server; }
    QString lastError() const { return m_LastError.isEmpty() ? m_Server.lastError() : m_LastError; }

private:
    CTestDatabaseServer m_Server;
    QString m_LastError;
};
