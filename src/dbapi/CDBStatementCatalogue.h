#pragma once

#include <QString>
#include <QStringList>

// The fixed, ordered catalogue of the statement listing of the database
// objects: 274 entries, each naming one statement of CDBAPI by its accessor
// ("getPrepared..." ) or its member ("m_Prepared..."), with the label that
// starts its line.
class CDBStatementCatalogue
{
public:
    static int size();
    // The name as the catalogue gives it ("getPreparedAddTransferOut", "m_PreparedGetArchiveSize").
    static QString entryName(int index);
    // The statement's own name, without "getPrepared" or "m_Prepared" ("AddTransferOut").
    static QString statementName(int index);
    // The entry's label: its name followed by ": " or ":".
    static QString label(int index);
    // Every statement name, in catalogue order.
    static QStringList statementNames();
};
