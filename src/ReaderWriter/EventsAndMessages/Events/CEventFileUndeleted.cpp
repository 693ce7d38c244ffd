#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileUndeleted::fieldLevel()
{
    // The local API knows the target folder's values without their leading "t".
    static const CEventLevel level(
        &CEventsFile::fieldLevel(), kClassType,
        {
            {&CEventFileUndeleted::m_NewPath, "newPath"},
            {&CEventFileUndeleted::m_NewName, "newName"},
            {&CEventFileUndeleted::m_TargetParentFileId, "argetParentFileId", CSerializeXmlFactory::eGlobalFileID},
            {&CEventFileUndeleted::m_TargetParentLocalID, "argetParentLocalID", CSerializeXmlFactory::eLocalFileID},
        });
    return level;
}
