#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileDeleted::fieldLevel()
{
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventFileDeleted::m_DeleteTimeStamp, "deleteTimeStamp"},
                                   });
    return level;
}
