#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventFileRecoveredFromTrash::fieldLevel()
{
    // The restored folders are not part of the XML form.
    static const CEventLevel level(&CEventsFile::fieldLevel(), kClassType,
                                   {
                                       {&CEventFileRecoveredFromTrash::m_LocalFileIDs},
                                       {&CEventFileRecoveredFromTrash::m_GlobalFileIDs},
                                   },
                                   CEventLevel::eBaseForm);
    return level;
}
