#pragma once

#include <QSqlQuery>

class CDBConnection;

// A short-lived query on a connection: it leaves the connection's set of
// active queries when it ends, so that error handling never touches it later.
class CDBScopedQuery
{
public:
    explicit CDBScopedQuery(CDBConnection& connection);
    ~CDBScopedQuery();
    CDBScopedQuery(const CDBScopedQuery&) = delete;
    CDBScopedQuery& operator=(const CDBScopedQuery&) = delete;

    QSqlQuery& query() { return m_Query; }

private:
    CDBConnection& m_Connection;
    QSqlQuery m_Query;
};
