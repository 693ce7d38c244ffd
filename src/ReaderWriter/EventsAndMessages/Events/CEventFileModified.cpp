#include "ReaderWriter/EventsAndMessages/Events/CEventFileModified.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileModified::fieldLevel()
{
    // No fields, but a group of its own in the XML hand-over.
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType, {});
    return level;
}
