#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserInvite::fieldLevel()
{
    static const CEventLevel level(&CEventsUser::fieldLevel(), kClassType,
                                   {
                                       {&CEventUserInvite::m_ToInviteUserName},
                                       CEventLevel::TField(&CEventUserInvite::m_ToInviteRights).readUnsigned(),
                                       {&CEventUserInvite::m_ToInviteEMail},
                                       {&CEventUserInvite::m_ToInviteRegServer},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
