#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceUpdateVersion.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventSpaceUpdateVersion::fieldLevel()
{
    static const CEventLevel level(&AEvent::fieldLevel(), kClassType,
                                   {
                                       {&CEventSpaceUpdateVersion::m_SpaceVersion},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
