#pragma once

#include <QString>

#include "dbapi/CDBAPIFrame.h"

// The schema operations of the revision updates: checks, table-wide updates,
// repair and ALTER TABLE. Every table, column and index name is the caller's
// own, never outside input.
class CDBSchemaAPI : public virtual CDBAPIFrame
{
public:
    // ---- schema upgrade ------------------------------------------------------------------------------
    // Each runs one ALTER IGNORE statement built from the caller's own names
    // (never outside input); false when it could not be prepared or did not run.
    bool alterTable(const QString& table, const QString& clauses);
    bool alterTableChangeColumnAfterColumn(const QString& table, const QString& column, const QString& newName,
                                           const QString& definition, const QString& afterColumn);
    bool alterTableAlterColumn(const QString& table, const QString& column, const QString& alteration);
    bool alterTableChangeColumn(const QString& table, const QString& column, const QString& newName,
                                const QString& definition);
    bool alterTableDropColumn(const QString& table, const QString& column);
    bool alterTableAddColumnAfterColumn(const QString& table, const QString& column, const QString& definition,
                                        const QString& afterColumn);
    bool alterTableAddColumn(const QString& table, const QString& column, const QString& definition);
    // The system's engine name "VXXT" stands for the server's transactional engine.
    bool alterTableChangeEngine(const QString& table, const QString& engine);
    // Every table of the schema; false, or the first exception, when any table failed.
    bool alterAllTablesEngine();

    // ---- schema checks and repair --------------------------------------------------------------------
    // The caller's own table, column and index names; never outside input.
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    bool indexExists(const QString& table, const QString& index);
    bool defaultExists(const QString& table, const QString& column);
    bool createIndex(const QString& index, const QString& table, const QString& columns);
    bool copyColumnValues(const QString& table, const QString& targetColumn, const QString& source,
                          const QString& condition);
    bool updateTable(const QString& table, const QString& column, const QString& value);
    bool updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                  const QString& condition);
    // Never throws: a failure is logged and false.
    bool repairTable(const QString& table);
    bool repairTables();
    bool engineTypeVXXT();

protected:
    CDBSchemaAPI() {}

private:
    bool runAlterStatement(const QString& text);
};
