#pragma once

#include "threading/exceptions/CException.h"


namespace Exceptions
{
KL_DECLARE_EXCEPTION(CDBFileSystemException, CException, "High level general filesystem exception");
KL_DECLARE_EXCEPTION(CDBDirectoryExists, CDBFileSystemException, "Directory already exists in Database");
} // namespace Exceptions
