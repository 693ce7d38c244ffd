#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventSpaceDeleteSpace::fieldLevel()
{
    static const CEventLevel level(&AEvent::fieldLevel(), kClassType,
                                   {
                                       {&CEventSpaceDeleteSpace::m_Message},
                                       {&CEventSpaceDeleteSpace::m_UserName},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
