#pragma once

#include "threading/exceptions/CException.h"


namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDataBaseError, CException, "General or unknown database error");
} // namespace Exceptions
