#pragma once

#include "threading/exceptions/CException.h"


namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDBAPIException, CException, "High level database API error");
} // namespace Exceptions
