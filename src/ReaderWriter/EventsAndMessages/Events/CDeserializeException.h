#pragma once

#include "threading/exceptions/CException.h"

namespace Exceptions
{
// A stream that cannot be parsed, or a value that cannot be written in the binary form.
class CDeserializeException : public CException
{
public:
    CDeserializeException(const char* function, const char* file, unsigned int line, const char* details,
                          const CCallStack& callStack, CException* cause = nullptr, int primaryErrorCode = -1,
                          int secondaryErrorCode = -1, const char* subException = nullptr,
                          bool newerFormat = false) noexcept;
    CDeserializeException(const CDeserializeException& other) noexcept = default;
    CDeserializeException* clone() const noexcept override;

    // The stream was written in a format this version does not know yet (a newer
    // object frame, class version or class); otherwise it is damaged. A reader
    // waits for an update in the first case only: a damaged stream stays damaged.
    bool isNewerFormat() const noexcept { return m_NewerFormat; }

private:
    bool m_NewerFormat;
};
} // namespace Exceptions

// Throws a new Exceptions::CDeserializeException from the codec for a damaged
// stream (or a value that cannot be written): `message` says what is wrong
// (getDetails), `details` what to do about it (getSubException). Both must be
// string literals.
[[noreturn]] void raiseCDeserializeException(const char* function, unsigned int line, const char* message,
                                             const char* details);
// The same for a stream of a newer format.
[[noreturn]] void raiseNewerFormatException(const char* function, unsigned int line, const char* message,
                                            const char* details);
