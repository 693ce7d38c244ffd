#include "dbapi/raiseDBExceptions.h"

namespace
{
template <class TException>
[[noreturn]] void raise(const char* origin, const char* file, int line, const char* details, int primaryCode,
                        int secondaryCode, const CException* cause, const char* subException)
{
    const CCallStack callStack;
    // The constructor takes over the clone it is given; the caller's cause stays its own.
    CException* ownCause = cause ? cause->clone() : nullptr;
    throw new TException(origin, file, static_cast<unsigned int>(line), details, callStack, ownCause, primaryCode,
                         secondaryCode, subException);
}
} // namespace

void raiseCDBAPIException(const char* origin, const char* file, int line, const char* details, int primaryCode,
                          int secondaryCode, const CException* cause, const char* subException)
{
    raise<Exceptions::CDBAPIException>(origin, file, line, details, primaryCode, secondaryCode, cause, subException);
}

void raiseCDBAPIExceptionNoOrMultipleEntries(const char* origin, const char* file, int line, const char* details,
                                             int primaryCode, int secondaryCode, const CException* cause)
{
    raiseCDBAPIException(origin, file, line, details, primaryCode, secondaryCode, cause,
                         "No or multiple entries found.");
}

void raiseCDataBaseError(const char* origin, const char* file, int line, const char* details, int primaryCode,
                         int secondaryCode, const CException* cause)
{
    raise<Exceptions::CDataBaseError>(origin, file, line, details, primaryCode, secondaryCode, cause, nullptr);
}

void raiseCDataBaseStatementError(const char* origin, const char* file, int line, const char* details,
                                  int primaryCode, int secondaryCode, const CException* cause)
{
    raise<Exceptions::CDataBaseStatementError>(origin, file, line, details, primaryCode, secondaryCode, cause,
                                               nullptr);
}

void raiseCDBDuplicateEntryFound(const char* origin, const char* file, int line, const char* details,
                                 int primaryCode, int secondaryCode, const CException* cause)
{
    raise<Exceptions::CDBDuplicateEntryFound>(origin, file, line, details, primaryCode, secondaryCode, cause,
                                              nullptr);
}

void raiseCDataBaseTransactionError(const char* origin, const char* file, int line, const char* details,
                                    int primaryCode, int secondaryCode, const CException* cause)
{
    raise<Exceptions::CDataBaseTransactionError>(origin, file, line, details, primaryCode, secondaryCode, cause,
                                                 nullptr);
}

void raiseCDataBaseConnectionError(const char* origin, const char* file, int line, const char* details,
                                   int primaryCode, int secondaryCode, const CException* cause)
{
    raise<Exceptions::CDataBaseConnectionError>(origin, file, line, details, primaryCode, secondaryCode, cause,
                                                nullptr);
}

bool isDatabaseUnreachable(const CException* exception)
{
    if (dynamic_cast<const Exceptions::CDataBaseConnectionError*>(exception))
        return true;
    // 10 / 104: a read whose statement did not run.
    const auto* failure = dynamic_cast<const Exceptions::CDBAPIException*>(exception);
    return failure && failure->getPrimaryErrorCode() == 10 && failure->getSecondaryErrorCode() == 104;
}
