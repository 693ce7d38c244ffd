#pragma once

#include "dbapi/CDBConnection.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

// The one frame of the database layer for an operation of several statements
// that take effect together:
//
//   return runInTransaction(m_Connection, [&]() { return first() && second(); });
//   return runInTransaction(m_Connection, eRollBackOnFalse, [&]() { return first() && second(); });
//
// It joins the transaction open on the connection, or begins one of its own
// (outside the protected region: a failed begin has nothing to undo), runs the
// body, and commits what it began. On any exception, a cancelled thread's
// unwind included, it rolls back what it began and passes the same exception
// on; a rollback that fails as well is only logged, so that the first failure
// is the one reported. A joined transaction is left to its owner, whose frame
// rolls back.
//
// The body's result is handed back. A false result is no failure in the first
// form: what was done before it is committed. In the second form it undoes a
// transaction the frame began; in a joined transaction the owner gets the
// false and decides.
//
// A transaction whose server session was lost is already rolled back by the
// server and no longer open on the connection (CDBConnection): nothing is
// rolled back twice then.

// What a false result of the body does to the transaction the frame began.
enum ETransactionOnFalse
{
    eCommitOnFalse,
    eRollBackOnFalse
};

namespace TransactionFrame
{
inline void rollBackOwn(CDBConnection& connection)
{
    if (!connection.isInTransaction())
        return;
    try {
        connection.rollbackTransaction();
    } catch (CException* rollbackFailure) {
        KL_CRITICAL << "Failed to rollbackTransaction" << rollbackFailure->what();
        delete rollbackFailure;
    }
}

template <class TBody>
auto run(CDBConnection& connection, ETransactionOnFalse onFalse, TBody&& body) -> decltype(body())
{
    const bool ownTransaction = !connection.isInTransaction();
    if (ownTransaction)
        connection.beginTransaction();
    try {
        auto result = body();
        if (ownTransaction) {
            if (onFalse == eRollBackOnFalse && !result)
                connection.rollbackTransaction();
            else
                connection.commitTransaction();
        }
        return result;
    } catch (...) {
        if (ownTransaction)
            rollBackOwn(connection);
        throw;
    }
}
} // namespace TransactionFrame

template <class TBody>
auto runInTransaction(CDBConnection& connection, TBody&& body) -> decltype(body())
{
    return TransactionFrame::run(connection, eCommitOnFalse, body);
}

template <class TBody>
auto runInTransaction(CDBConnection& connection, ETransactionOnFalse onFalse, TBody&& body) -> decltype(body())
{
    return TransactionFrame::run(connection, onFalse, body);
}
