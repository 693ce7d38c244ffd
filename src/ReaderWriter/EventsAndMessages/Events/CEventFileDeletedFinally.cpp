#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileDeletedFinally::fieldLevel()
{
    // Built on the file-event part directly: the deletion time is not streamed.
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventFileDeletedFinally::m_GlobalVersionIDs, "globalVersionIDs",
                                        CSerializeXmlFactory::eGlobalFileID},
                                   });
    return level;
}
