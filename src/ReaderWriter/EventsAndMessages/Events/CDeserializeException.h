#pragma once

#include "threading/exceptions/CException.h"

namespace Exceptions
{
// A stream that cannot be parsed, or a value that cannot be written in the binary form.
KL_DECLARE_EXCEPTION(CDeserializeException, CException, "Unable to parse Stream");
} // namespace Exceptions

// Throws a new Exceptions::CDeserializeException from the codec: `message` says
// what is wrong (getDetails), `details` what to do about it (getSubException).
// Both must be string literals.
[[noreturn]] void raiseCDeserializeException(const char* function, unsigned int line, const char* message,
                                             const char* details);
