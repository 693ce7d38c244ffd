#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventVersionConflictIgnored::fieldLevel()
{
    // Its own fields are not part of the XML form.
    static const CEventLevel level(&CEventFileCreated::fieldLevel(), kClassType,
                                   {
                                       {&CEventVersionConflictIgnored::m_FileGlobalID},
                                       {&CEventVersionConflictIgnored::m_LocalFileID},
                                       {&CEventVersionConflictIgnored::m_ConflictedVersionIDs},
                                       {&CEventVersionConflictIgnored::m_ConflictedGlobalVersionIDs},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
