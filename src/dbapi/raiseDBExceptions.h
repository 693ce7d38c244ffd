#pragma once

#include "dbapi/CDBAPIException.h"
#include "dbapi/CDBDuplicateEntryFound.h"
#include "dbapi/CDBFileSystemException.h"
#include "dbapi/CDataBaseConnectionError.h"
#include "dbapi/CDataBaseError.h"
#include "dbapi/CDataBaseStatementError.h"
#include "dbapi/CDataBaseTransactionError.h"

// The throwers of the database exceptions. Each captures the calling thread's
// call stack, builds the exception on the heap and throws the pointer. A cause
// stays with its catcher: the new exception keeps a clone of its own.

[[noreturn]] void raiseCDBAPIException(const char* origin, const char* file, int line, const char* details,
                                       int primaryCode, int secondaryCode, const CException* cause,
                                       const char* subException = nullptr);
[[noreturn]] void raiseCDBAPIExceptionNoOrMultipleEntries(const char* origin, const char* file, int line,
                                                          const char* details, int primaryCode,
                                                          int secondaryCode, const CException* cause);
[[noreturn]] void raiseCDataBaseError(const char* origin, const char* file, int line, const char* details,
                                      int primaryCode, int secondaryCode, const CException* cause);
[[noreturn]] void raiseCDataBaseStatementError(const char* origin, const char* file, int line,
                                               const char* details, int primaryCode, int secondaryCode,
                                               const CException* cause);
[[noreturn]] void raiseCDBDuplicateEntryFound(const char* origin, const char* file, int line, const char* details,
                                              int primaryCode, int secondaryCode, const CException* cause);
[[noreturn]] void raiseCDataBaseTransactionError(const char* origin, const char* file, int line,
                                                 const char* details, int primaryCode, int secondaryCode,
                                                 const CException* cause);
[[noreturn]] void raiseCDataBaseConnectionError(const char* origin, const char* file, int line,
                                                const char* details, int primaryCode, int secondaryCode,
                                                const CException* cause);

// The database could not be read or reached (a session lost outside a
// transaction, a server gone): the answer is unknown, never "no such row",
// and a caller keeps what it was working on for a later run.
bool isDatabaseUnreachable(const CException* exception);
