#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventsError::fieldLevel()
{
    // The error events hand over the common event fields only.
    static const CEventLevel level(&AEvent::fieldLevel(), s_BaseGroupCode,
                                   {
                                       {&CEventsError::m_ErrorText},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
