#include "CDBTestHelpers.h"

#include "CTestDatabase.h"

QString single(const CTestDatabase& database, const QString& sql)
{
    QString output;
    database.runSql(sql, &output);
    return output.trimmed();
}
