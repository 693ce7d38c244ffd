#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventBlobError::fieldLevel()
{
    static const CEventLevel level(&CEventsError::fieldLevel(), kClassType,
                                   {
                                       {&CEventBlobError::m_VersionLocalID},
                                       {&CEventBlobError::m_BlobGlobalID},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
