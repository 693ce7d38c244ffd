#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceRenamed.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventSpaceRenamed::fieldLevel()
{
    static const CEventLevel level(&AEvent::fieldLevel(), kClassType,
                                   {
                                       {&CEventSpaceRenamed::m_NewSpaceName},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
