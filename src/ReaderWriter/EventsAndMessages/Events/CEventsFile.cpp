#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventsFile::fieldLevel()
{
    static const CEventLevel level(&AEvent::fieldLevel(), s_BaseGroupCode,
                                   {
                                       {&CEventsFile::m_LocalID, "localID", CSerializeXmlFactory::eLocalFileID},
                                       {&CEventsFile::m_FileId, "fileId", CSerializeXmlFactory::eGlobalFileID},
                                       {&CEventsFile::m_ParentId, "parentId", CSerializeXmlFactory::eGlobalParentID},
                                       {&CEventsFile::m_ParentLocalID, "parentLocalID",
                                        CSerializeXmlFactory::eLocalParentID},
                                   });
    return level;
}

void CEventsFile::clearLocalIDs()
{
    AEvent::clearLocalIDs();
    QMutexLocker locker(&m_Mutex);
    m_LocalID = 0;
    m_ParentLocalID = 0;
}
