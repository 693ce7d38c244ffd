#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFolderMovedAndRenamed::fieldLevel()
{
    static const CEventLevel level(&CEventFolderMoved::fieldLevel(), kClassType,
                                   {
                                       {&CEventFolderMovedAndRenamed::m_NewName, "newName"},
                                   });
    return level;
}
