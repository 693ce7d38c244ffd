#pragma once

#include <QString>

class CDBAPI;

// The schema checks and single-row changes that the database start-up and the
// upgrade steps run on a database object: whether a column, an index or a
// column default exists in the schema kl2, a conditional update, a table
// repair and a space's folder path. Each is the database object's own
// operation (CDBSchemaAPI, CDBSpaceRowsAPI); table, column and index names are
// the caller's own, never outside input.
class CUpgradeSchemaChecks
{
public:
    explicit CUpgradeSchemaChecks(CDBAPI& api);

    // True for exactly one such column; more than one throws Exceptions::CDBAPIException.
    bool columnExists(const QString& table, const QString& column);
    bool indexExists(const QString& table, const QString& index);
    // True when the column has a default other than NULL.
    bool defaultExists(const QString& table, const QString& column);
    // Runs "Update %1 SET %2 = %3 WHERE %4"; true when it ran.
    bool updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                  const QString& condition);
    // Runs "REPAIR TABLE " + the table; never throws: a failure is logged and false.
    bool repairTable(const QString& table);
    // Throws Exceptions::CDBAPIException ("Unexpected rows affected.") unless exactly one row changed.
    void setSpaceRootPath(quint32 spaceID, const QString& rootPath);

private:
    CDBAPI& m_Api;
};
