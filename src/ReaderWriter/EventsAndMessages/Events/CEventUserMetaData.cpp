#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaData.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserMetaData::fieldLevel()
{
    static const CEventLevel level(&CEventsUser::fieldLevel(), kClassType,
                                   {
                                       {&CEventUserMetaData::m_GlobalSpaceID, "globalSpaceID"},
                                       {&CEventUserMetaData::m_Type, "type"},
                                       {&CEventUserMetaData::m_Name, "name"},
                                       {&CEventUserMetaData::m_Value, "value"},
                                   });
    return level;
}
