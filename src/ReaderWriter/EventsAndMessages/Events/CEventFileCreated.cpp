#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileCreated::fieldLevel()
{
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventFileCreated::m_Archived, "archived"},
                                   });
    return level;
}
