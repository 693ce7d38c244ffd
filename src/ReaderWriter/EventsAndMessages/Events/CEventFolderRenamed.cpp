#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFolderRenamed::fieldLevel()
{
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventFolderRenamed::m_NewFileName, "newFileName"},
                                   });
    return level;
}
