#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFolderDeleted::fieldLevel()
{
    static const CEventLevel level(
        &CEventsFile::fieldLevel(), kClassType,
        {
            {&CEventFolderDeleted::m_LocalFileIDs, "localFileIDs", CSerializeXmlFactory::eLocalFileID},
            {&CEventFolderDeleted::m_GlobalFileIds, "globalFileIds", CSerializeXmlFactory::eGlobalFileID},
            {&CEventFolderDeleted::m_DeleteTimeStamp, "deleteTimeStamp"},
        });
    return level;
}
