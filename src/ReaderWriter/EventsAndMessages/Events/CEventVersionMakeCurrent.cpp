#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventVersionMakeCurrent::fieldLevel()
{
    // Its own fields are not part of the XML form.
    static const CEventLevel level =
        CEventLevel(&CEventFileCreated::fieldLevel(), kClassType,
                    {
                        {&CEventVersionMakeCurrent::m_FileGlobalID},
                        {&CEventVersionMakeCurrent::m_LocalFileID},
                        {&CEventVersionMakeCurrent::m_ClonedVersionLocalID},
                        {&CEventVersionMakeCurrent::m_ClonedVersionId},
                        {&CEventVersionMakeCurrent::m_VersionIDs},
                        {&CEventVersionMakeCurrent::m_GlobalVersionIDs},
                        CEventLevel::TField(&CEventVersionMakeCurrent::m_NewVersionLocalID).since(1001),
                        CEventLevel::TField(&CEventVersionMakeCurrent::m_NewVersionId).since(1001),
                    },
                    CEventLevel::eBaseForm)
            .withOlderForm(&CEventVersionMakeCurrent::readOlderForm);
    return level;
}

void CEventVersionMakeCurrent::readOlderForm(AEvent& event)
{
    // The older form knows no new version of its own: it is the cloned one.
    CEventVersionMakeCurrent& self = static_cast<CEventVersionMakeCurrent&>(event);
    self.m_NewVersionId = self.m_ClonedVersionId;
    self.m_NewVersionLocalID = self.m_ClonedVersionLocalID;
}
