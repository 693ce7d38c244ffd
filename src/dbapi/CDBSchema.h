#pragma once

#include <QString>
#include <QStringList>

// The local database schema kl2 as the program ships it, and the mapping of
// the system's storage engine name onto the engine of the server it runs.
class CDBSchema
{
public:
    // The name the system's statements and schema use for their engine.
    static QString systemEngineName();
    // The one engine "VXXT" stands for on this server: transactional, with row locks.
    static QString storageEngine();
    // The server's engine for a name of the system ("VXXT"); other names unchanged.
    static QString serverEngineName(const QString& systemName);

    // The schema file, its engine names mapped onto the server's.
    static QString schemaText();
    // The schema as single statements, comments removed, in file order.
    static QStringList schemaStatements();
    // The 23 tables of the schema, in file order.
    static QStringList tableNames();
    static QString databaseName() { return QStringLiteral("kl2"); }
};
