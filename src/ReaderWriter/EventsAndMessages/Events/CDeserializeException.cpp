#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"

#include <new>
#include <typeinfo>

namespace
{
const char* const kCodecFile = "src/ReaderWriter/EventsAndMessages/Events/ASerializeFactory";
} // namespace

Exceptions::CDeserializeException::CDeserializeException(const char* function, const char* file, unsigned int line,
                                                         const char* details, const CCallStack& callStack,
                                                         CException* cause, int primaryErrorCode,
                                                         int secondaryErrorCode, const char* subException,
                                                         bool newerFormat) noexcept
    : CException(function, file, line, details, callStack, cause, primaryErrorCode, secondaryErrorCode, subException)
    , m_NewerFormat(newerFormat)
{
    m_ClassName = "CDeserializeException";
    registerClassDescription(typeid(CDeserializeException), "Unable to parse Stream");
}

Exceptions::CDeserializeException* Exceptions::CDeserializeException::clone() const noexcept
{
    return new (std::nothrow) CDeserializeException(*this);
}

void raiseCDeserializeException(const char* function, unsigned int line, const char* message, const char* details)
{
    throw new Exceptions::CDeserializeException(function, kCodecFile, line, message, CCallStack(), nullptr, -1, -1,
                                                details, false);
}

void raiseNewerFormatException(const char* function, unsigned int line, const char* message, const char* details)
{
    throw new Exceptions::CDeserializeException(function, kCodecFile, line, message, CCallStack(), nullptr, -1, -1,
                                                details, true);
}
