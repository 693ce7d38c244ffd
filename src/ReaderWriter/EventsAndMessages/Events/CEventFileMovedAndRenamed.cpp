#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileMovedAndRenamed::fieldLevel()
{
    static const CEventLevel level(&CEventFileMoved::fieldLevel(), kClassType,
                                   {
                                       {&CEventFileMovedAndRenamed::m_NewName, "newName"},
                                   });
    return level;
}
