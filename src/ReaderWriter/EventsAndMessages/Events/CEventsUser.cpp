#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventsUser::fieldLevel()
{
    static const CEventLevel level(&AEvent::fieldLevel(), s_BaseGroupCode,
                                   {
                                       {&CEventsUser::m_LocalUserID, "localUserID",
                                        CSerializeXmlFactory::eInternalValue},
                                       {&CEventsUser::m_UserName, "userName"},
                                       {&CEventsUser::m_RegServerName, "regServerName"},
                                       {&CEventsUser::m_GlobalUserId, "globalUserId"},
                                       {&CEventsUser::m_GlobalDeviceId, "globalDeviceId"},
                                       {&CEventsUser::m_RegServerUserId, "regServerUserId"},
                                       {&CEventsUser::m_RegServerDeviceId, "regServerDeviceId"},
                                   });
    return level;
}

void CEventsUser::clearLocalIDs()
{
    AEvent::clearLocalIDs();
    QMutexLocker locker(&m_Mutex);
    m_LocalUserID = 0;
}
