#pragma once

#include "threading/exceptions/CException.h"


namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDataBaseTransactionError, CException, "Database transaction error");
} // namespace Exceptions
