#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserJoined::fieldLevel()
{
    // The local API knows the device's name as "ueviceName".
    static const CEventLevel level(
        &CEventsUser::fieldLevel(), kClassType,
        {
            {&CEventUserJoined::m_LastName, "lastName"},
            {&CEventUserJoined::m_FirstName, "firstName"},
            {&CEventUserJoined::m_EMail, "eMail"},
            CEventLevel::TField(&CEventUserJoined::m_UserType, "userType").readUnsigned(),
            {&CEventUserJoined::m_DeviceName, "ueviceName"},
            {&CEventUserJoined::m_DeviceStatus, "deviceStatus"},
            CEventLevel::TField(&CEventUserJoined::m_RegistrationEMail, "registrationEMail").since(1001),
        });
    return level;
}
