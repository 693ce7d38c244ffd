#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFolderCreated::fieldLevel()
{
    // No fields, but a group of its own in the XML hand-over.
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType, {});
    return level;
}
