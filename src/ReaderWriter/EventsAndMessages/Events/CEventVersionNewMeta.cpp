#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventVersionNewMeta::fieldLevel()
{
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventVersionNewMeta::m_Type, "type"},
                                       {&CEventVersionNewMeta::m_Name, "name"},
                                       {&CEventVersionNewMeta::m_Value, "value"},
                                       {&CEventVersionNewMeta::m_MetaId, "MetaId"},
                                   });
    return level;
}
