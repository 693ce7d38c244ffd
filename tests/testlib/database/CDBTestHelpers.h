#pragma once

#include <QString>

class CDBConnection;
class CTestDatabase;

// What the database tests read back: the report an operation threw, and the
// single value a statement prints on the test's own server.

// The TException* that `body` threw, or nullptr when it threw none; the
// caller owns the report and deletes it. Other exceptions pass on.
template <class TException, class TBody>
TException* caught(TBody&& body)
{
    try {
        body();
    } catch (TException* exception) {
        return exception;
    }
    return nullptr;
}

// What `sql` prints through the mysql client, without the white space around
// it: the one value of a one-row, one-column query.
QString single(const CTestDatabase& database, const QString& sql);

// Every committed row of every table of the schema, table by table in a fixed
// order, as the connection `observer` sees it outside a transaction: equal
// texts are equal contents.
QString allRows(CDBConnection& observer);

// Runs the statements of `sql`, separated by ";", on the connection; false at
// the first that fails.
bool runStatements(CDBConnection& connection, const QString& sql);
