#include "ReaderWriter/EventsAndMessages/Events/CEventUserDataChangedOptData.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserDataChangedOptData::fieldLevel()
{
    static const CEventLevel level(&CEventsUser::fieldLevel(), kClassType,
                                   {
                                       {&CEventUserDataChangedOptData::m_NewFirstName, "newFirstName"},
                                       {&CEventUserDataChangedOptData::m_NewLastName, "newLastName"},
                                       {&CEventUserDataChangedOptData::m_NewEMail, "newEMail"},
                                   });
    return level;
}
