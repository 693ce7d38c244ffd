#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserRightsChanged::fieldLevel()
{
    static const CEventLevel level(
        &CEventsUser::fieldLevel(), kClassType,
        {
            CEventLevel::TField(&CEventUserRightsChanged::m_NewRights, "newRights").readUnsigned(),
            {&CEventUserRightsChanged::m_TargetUserId, "targetUserId", CSerializeXmlFactory::eInternalValue},
            {&CEventUserRightsChanged::m_GlobalTargetUserId, "globalTargetUserId"},
        });
    return level;
}
