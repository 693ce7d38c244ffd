#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventDownloadFinished::fieldLevel()
{
    static const CEventLevel level(&AEvent::fieldLevel(), kClassType,
                                   {
                                       {&CEventDownloadFinished::m_VersionId, "versionId",
                                        CSerializeXmlFactory::eGlobalVersionID},
                                   });
    return level;
}
