#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"

void raiseCDeserializeException(const char* function, unsigned int line, const char* message, const char* details)
{
    throw new Exceptions::CDeserializeException(function, "src/ReaderWriter/EventsAndMessages/Events/ASerializeFactory",
                                                line, message, CCallStack(), nullptr, -1, -1, details);
}
