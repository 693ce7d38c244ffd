#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileRenamed::fieldLevel()
{
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventFileRenamed::m_NewFileName, "newFileName"},
                                   });
    return level;
}
