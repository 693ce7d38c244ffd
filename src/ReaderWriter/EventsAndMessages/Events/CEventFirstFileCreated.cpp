#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFirstFileCreated::fieldLevel()
{
    static const CEventLevel level(&CEventVersionCreated::fieldLevel(), kClassType,
                                   {
                                       {&CEventFirstFileCreated::m_RelatedVersionLocalID, "relatedVersionLocalID",
                                        CSerializeXmlFactory::eLocalVersionID},
                                       CEventLevel::TField(&CEventFirstFileCreated::m_RelatedVersionId,
                                                           "relatedVersionId", CSerializeXmlFactory::eGlobalVersionID)
                                           .withSecondText(&CEventFirstFileCreated::m_FileId),
                                   });
    return level;
}

void CEventFirstFileCreated::clearLocalIDs()
{
    // Only the first version's local id is forgotten: receivers still get the
    // sender's local file and parent ids, as other clients expect.
    QMutexLocker locker(&m_Mutex);
    m_RelatedVersionLocalID = 0;
}
