#pragma once

#include "threading/exceptions/CException.h"


namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDataBaseConnectionError, CException, "Database connection error");
} // namespace Exceptions
