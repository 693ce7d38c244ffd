#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserKicked::fieldLevel()
{
    static const CEventLevel level(&CEventsUser::fieldLevel(), kClassType,
                                   {
                                       {&CEventUserKicked::m_ToKickUserName, "toKickUserName"},
                                       {&CEventUserKicked::m_ToKickUserRegServer, "toKickUserRegServer"},
                                       {&CEventUserKicked::m_ToKickUserId, "toKickUserId"},
                                   });
    return level;
}
