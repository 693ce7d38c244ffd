#pragma once

#include "threading/exceptions/CException.h"


namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDataBaseStatementError, CException, "Database statement or SQL-query error");
} // namespace Exceptions
