#pragma once

#include "threading/exceptions/CException.h"
#include "dbapi/CDataBaseStatementError.h"

namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDBDuplicateEntryFound, Exceptions::CDataBaseStatementError, "Duplicate entry found.");
} // namespace Exceptions
