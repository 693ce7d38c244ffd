#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileMoved::fieldLevel()
{
    static const CEventLevel level(
        &CEventsFile::fieldLevel(), kClassType,
        {
            {&CEventFileMoved::m_NewPath, "newPath"},
            {&CEventFileMoved::m_TargetParentFileId, "targetParentFileId", CSerializeXmlFactory::eGlobalFileID},
            {&CEventFileMoved::m_TargetParentLocalID, "targetParentLocalID", CSerializeXmlFactory::eLocalFileID},
        });
    return level;
}
