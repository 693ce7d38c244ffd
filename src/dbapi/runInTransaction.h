#pragma once

#include "dbapi/CDBConnection.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

// The frame of an operation of several statements that take effect together.
// It joins the transaction open on the connection, or begins one of its own
// (outside the protected region: a failed begin has nothing to undo), runs
// the body, and commits what it began. On any exception it rolls back what it
// began and passes the same exception on; a joined transaction is left to its
// owner, whose frame rolls back. A false result of the body is no failure:
// what was done before it is committed.
//
// A transaction whose server session was lost is already rolled back by the
// server and no longer open on the connection (CDBConnection): nothing is
// rolled back twice then.
template <class TBody>
auto runInTransaction(CDBConnection& connection, TBody&& body) -> decltype(body())
{
    const bool ownTransaction = !connection.isInTransaction();
    if (ownTransaction)
        connection.beginTransaction();
    try {
        auto result = body();
        if (ownTransaction)
            connection.commitTransaction();
        return result;
    } catch (...) {
        // Also a cancelled thread's unwind, which must go on after the rollback.
        if (ownTransaction && connection.isInTransaction()) {
            // The first failure is the one to report; a rollback that fails
            // as well is only logged.
            try {
                connection.rollbackTransaction();
            } catch (CException* rollbackFailure) {
                KL_CRITICAL << "Failed to rollbackTransaction" << rollbackFailure->what();
                delete rollbackFailure;
            }
        }
        throw;
    }
}
