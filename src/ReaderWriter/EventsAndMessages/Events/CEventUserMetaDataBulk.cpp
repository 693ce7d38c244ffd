#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaDataBulk.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserMetaDataBulk::fieldLevel()
{
    static const CEventLevel level(&CEventsUser::fieldLevel(), kClassType,
                                   {
                                       {&CEventUserMetaDataBulk::m_GlobalSpaceID, "globalSpaceID"},
                                       {&CEventUserMetaDataBulk::m_Types, "types"},
                                       {&CEventUserMetaDataBulk::m_Names, "names"},
                                       {&CEventUserMetaDataBulk::m_Values, "values"},
                                   });
    return level;
}
