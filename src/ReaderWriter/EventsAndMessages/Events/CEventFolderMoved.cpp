#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFolderMoved::fieldLevel()
{
    static const CEventLevel level(
        &CEventsFile::fieldLevel(), kClassType,
        {
            {&CEventFolderMoved::m_NewPath, "newPath"},
            {&CEventFolderMoved::m_LocalFileIDs, "localFileIDs", CSerializeXmlFactory::eLocalFileID},
            {&CEventFolderMoved::m_GlobalFileIDs, "globalFileIDs", CSerializeXmlFactory::eGlobalFileID},
            {&CEventFolderMoved::m_TargetParentFileId, "targetParentFileId", CSerializeXmlFactory::eGlobalParentID},
            {&CEventFolderMoved::m_TargetParentLocalID, "targetParentLocalID", CSerializeXmlFactory::eLocalFileID},
        });
    return level;
}
