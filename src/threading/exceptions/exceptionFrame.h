#pragma once

#include <cxxabi.h>
#include <exception>
#include <utility>

#include <QString>

#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

// The frames that stop or watch an exception's propagation. Every handler of
// the system goes through them, so that each failure is logged the same way,
// the system's own exceptions are deleted exactly once, and a cancelled
// thread's unwind always reaches the end of its thread:
//
//   catchAndLog("scan the folder", [&] { scan(); });                  // true when it returned
//   return catchAndLog("startUp", false, [&] { return startServer(); }); // the body's result or false
//   return logAndRethrow("getFileEntry", [&] { return read(); });      // logs, passes the same exception on
//   std::exception_ptr failure = catchForLater([&] { work(); });      // hands the failure to another thread
//   return runInTransaction(connection, eRollBackOnFalse, [&] { return first() && second(); });
//
// A failure is logged at critical level as "Failed to " + the operation and
// what it was: the exception's description, "catched int:" and the value, or
// "! Unkown exception.". The log line carries the source position of the
// function that set up the frame.

// Where a frame was set up; filled in with the caller's position.
struct CFrameSite
{
    CFrameSite(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
               unsigned int line = __builtin_LINE())
        : m_File(file)
        , m_Function(function)
        , m_Line(line)
    {
    }

    QDebug stream(int level) const { return createLogStream(m_File, m_Function, m_Line, level); }

    const char* m_File;
    const char* m_Function;
    unsigned int m_Line;
};

// The words a frame logs for a failure and how they are laid out.
class CFailureLog
{
public:
    // "Failed to " and the operation, the description on the same line.
    CFailureLog(const char* operation)
        : m_OperationText(operation)
    {
    }
    CFailureLog(const QString& operation)
        : m_Operation(operation)
    {
    }

    // A headline that stands as it is given, in place of "Failed to " + operation.
    static CFailureLog headline(const QString& text)
    {
        CFailureLog log(text);
        log.m_HasLead = false;
        return log;
    }

    // The description on a log line of its own below the headline.
    CFailureLog describedBelow() const { return placed(eBelow); }
    // The description after a line break inside the headline's log line.
    CFailureLog describedAfterBreak() const { return placed(eAfterBreak); }
    // "Unkown exception." without the leading "! ".
    CFailureLog withUnmarkedUnknown() const
    {
        CFailureLog log(*this);
        log.m_Unknown = "Unkown exception.";
        return log;
    }

    void writeDescription(const CFrameSite& site, const char* description) const
    {
        if (!CLogLevelGate::isEnabled(eLogCritical))
            return;
        if (m_Place == eBelow) {
            headlineStream(site);
            site.stream(eLogCritical) << description;
            return;
        }
        QDebug line = headlineStream(site);
        if (m_Place == eAfterBreak)
            line << "\n";
        line << description;
    }

    void writeInt(const CFrameSite& site, int value) const
    {
        if (!CLogLevelGate::isEnabled(eLogCritical))
            return;
        if (m_Place == eBelow) {
            headlineStream(site);
            site.stream(eLogCritical) << "catched int:" << value;
            return;
        }
        headlineStream(site) << "catched int:" << value;
    }

    void writeUnknown(const CFrameSite& site) const
    {
        if (CLogLevelGate::isEnabled(eLogCritical))
            headlineStream(site) << m_Unknown;
    }

private:
    enum EPlace
    {
        eSameLine,
        eBelow,
        eAfterBreak
    };

    CFailureLog placed(EPlace place) const
    {
        CFailureLog log(*this);
        log.m_Place = place;
        return log;
    }

    QDebug headlineStream(const CFrameSite& site) const
    {
        QDebug line = site.stream(eLogCritical);
        if (m_HasLead)
            line << "Failed to ";
        if (m_OperationText)
            line << m_OperationText;
        else
            line << m_Operation;
        return line;
    }

    // A frame on a path that seldom fails costs no allocation: the words stay
    // as they were given until a failure writes them.
    const char* m_OperationText = nullptr;
    QString m_Operation;
    bool m_HasLead = true;
    EPlace m_Place = eSameLine;
    const char* m_Unknown = "! Unkown exception.";
};

namespace ExceptionFrame
{
// What becomes of the system's own exception once it is logged.
enum EOwnership
{
    eDeleteOwn,
    eKeepOwn
};

// Logs the exception in flight; only to be called from inside a handler. A
// cancelled thread's unwind is passed on unlogged as a failure.
inline void logCurrent(const CFailureLog& log, const CFrameSite& site, EOwnership ownership)
{
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        if (CLogLevelGate::isEnabled(eLogDebug))
            site.stream(eLogDebug) << "forced unwind";
        throw;
    } catch (const CException* exception) {
        // Also takes a pointer to a non-const exception.
        log.writeDescription(site, exception->what());
        if (ownership == eDeleteOwn)
            delete exception;
    } catch (std::exception& exception) {
        log.writeDescription(site, exception.what());
    } catch (int value) {
        log.writeInt(site, value);
    } catch (...) {
        log.writeUnknown(site);
    }
}
} // namespace ExceptionFrame

// Runs an operation that must not let an exception out and answers whether it
// returned normally; whatever it throws is logged and deleted.
template <class TBody>
bool catchAndLog(const CFailureLog& log, TBody&& body, const CFrameSite& site = CFrameSite())
{
    try {
        std::forward<TBody>(body)();
        return true;
    } catch (...) {
        ExceptionFrame::logCurrent(log, site, ExceptionFrame::eDeleteOwn);
    }
    return false;
}

// As above for an operation with a result: the body's result, or `failed`
// when it threw.
template <class TResult, class TBody>
TResult catchAndLog(const CFailureLog& log, TResult failed, TBody&& body, const CFrameSite& site = CFrameSite())
{
    try {
        return std::forward<TBody>(body)();
    } catch (...) {
        ExceptionFrame::logCurrent(log, site, ExceptionFrame::eDeleteOwn);
    }
    return failed;
}

// Runs an operation's body, logs every exception that leaves it and passes
// the same exception on to the handler that owns it.
template <class TBody>
auto logAndRethrow(const CFailureLog& log, TBody&& body, const CFrameSite& site = CFrameSite())
    -> decltype(body())
{
    try {
        return std::forward<TBody>(body)();
    } catch (...) {
        ExceptionFrame::logCurrent(log, site, ExceptionFrame::eKeepOwn);
        throw;
    }
}

// Runs a body whose failure belongs to another thread: it is handed back
// (null when there was none) for std::rethrow_exception there. A cancelled
// thread's unwind is passed on.
template <class TBody>
std::exception_ptr catchForLater(TBody&& body)
{
    try {
        std::forward<TBody>(body)();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// ---- transactions -------------------------------------------------------------------------------
//
// The one frame for an operation of several statements that take effect
// together, over any connection with isInTransaction, beginTransaction,
// commitTransaction and rollbackTransaction.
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
// server and no longer open on the connection: nothing is rolled back twice.

// What a false result of the body does to the transaction the frame began.
enum ETransactionOnFalse
{
    eCommitOnFalse,
    eRollBackOnFalse
};

namespace TransactionFrame
{
template <class TConnection>
void rollBackOwn(TConnection& connection, const CFrameSite& site)
{
    if (!connection.isInTransaction())
        return;
    catchAndLog(CFailureLog::headline(QStringLiteral("Failed to rollbackTransaction")),
                [&] { connection.rollbackTransaction(); }, site);
}

template <class TConnection, class TBody>
auto run(TConnection& connection, ETransactionOnFalse onFalse, TBody&& body, const CFrameSite& site)
    -> decltype(body())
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
            rollBackOwn(connection, site);
        throw;
    }
}
} // namespace TransactionFrame

template <class TConnection, class TBody>
auto runInTransaction(TConnection& connection, TBody&& body, const CFrameSite& site = CFrameSite())
    -> decltype(body())
{
    return TransactionFrame::run(connection, eCommitOnFalse, body, site);
}

template <class TConnection, class TBody>
auto runInTransaction(TConnection& connection, ETransactionOnFalse onFalse, TBody&& body,
                      const CFrameSite& site = CFrameSite()) -> decltype(body())
{
    return TransactionFrame::run(connection, onFalse, body, site);
}
