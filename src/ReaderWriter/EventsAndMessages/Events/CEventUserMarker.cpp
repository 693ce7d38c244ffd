#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserMarker::fieldLevel()
{
    static const CEventLevel level(&CEventsUser::fieldLevel(), kClassType,
                                   {
                                       {&CEventUserMarker::m_MarkerGlobalID, "markerGlobalID"},
                                       CEventLevel::TField(&CEventUserMarker::m_UserType, "userType").readUnsigned(),
                                   });
    return level;
}
