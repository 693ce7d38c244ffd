#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventSpaceErrorSpace::fieldLevel()
{
    // The first form carried the message alone.
    static const CEventLevel level(&AEvent::fieldLevel(), kClassType,
                                   {
                                       {&CEventSpaceErrorSpace::m_Message},
                                       CEventLevel::TField(&CEventSpaceErrorSpace::m_ErrorArea).since(1001),
                                       CEventLevel::TField(&CEventSpaceErrorSpace::m_ErrorCode).since(1001),
                                       CEventLevel::TField(&CEventSpaceErrorSpace::m_ErrorParameter).since(1001),
                                       CEventLevel::TField(&CEventSpaceErrorSpace::m_ErrorFlag).since(1001),
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
