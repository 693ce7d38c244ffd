#pragma once

#include "threading/exceptions/CException.h"

// The failures of the disk operations.
namespace Exceptions
{
KL_DECLARE_EXCEPTION(FileSystemException, CException, "FileSystem Exception");
KL_DECLARE_EXCEPTION(DoesNotExist, FileSystemException, "Specified file/directory doesn't exist");
KL_DECLARE_EXCEPTION(FileExists, FileSystemException, "Specified file already exists");
KL_DECLARE_EXCEPTION(DirectoryExists, FileSystemException, "Specified directory already exists");
} // namespace Exceptions
