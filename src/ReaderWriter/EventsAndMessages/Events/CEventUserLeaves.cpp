#include "ReaderWriter/EventsAndMessages/Events/CEventUserLeaves.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventUserLeaves::fieldLevel()
{
    static const CEventLevel level(
        &CEventsUser::fieldLevel(), kClassType,
        {
            CEventLevel::TField(&CEventUserLeaves::m_DeleteLocaly, "deleteLocaly", CSerializeXmlFactory::eInternalValue)
                .since(1001),
        });
    return level;
}
