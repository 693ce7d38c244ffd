#include "dbapi/CDBScopedQuery.h"

#include "dbapi/CDBConnection.h"

CDBScopedQuery::CDBScopedQuery(CDBConnection& connection)
    : m_Connection(connection)
    , m_Query(connection.getConnection())
{
}

CDBScopedQuery::~CDBScopedQuery()
{
    m_Connection.forgetQuery(&m_Query);
}
