#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventVersionCreatedResolvingConflict::fieldLevel()
{
    using TSelf = CEventVersionCreatedResolvingConflict;
    // Its own fields are not part of the XML form.
    static const CEventLevel level =
        CEventLevel(&CEventFileCreated::fieldLevel(), kClassType,
                    {
                        {&TSelf::m_FileGlobalID},
                        {&TSelf::m_LocalFileID},
                        {&TSelf::m_ClonedVersionLocalID},
                        {&TSelf::m_ClonedVersionId},
                        {&TSelf::m_ParentVersionIDs},
                        {&TSelf::m_ParentGlobalVersionIDs},
                        CEventLevel::TField(&TSelf::m_ConflictedVersionIDs).since(1001),
                        CEventLevel::TField(&TSelf::m_ConflictedGlobalVersionIDs).since(1001),
                    },
                    CEventLevel::eBaseForm)
            .withOlderForm(&TSelf::readOlderForm);
    return level;
}

void CEventVersionCreatedResolvingConflict::readOlderForm(AEvent& event)
{
    // The older form resolved exactly the parents' conflict.
    CEventVersionCreatedResolvingConflict& self = static_cast<CEventVersionCreatedResolvingConflict&>(event);
    self.m_ConflictedGlobalVersionIDs = self.m_ParentGlobalVersionIDs;
    self.m_ConflictedVersionIDs = self.m_ParentVersionIDs;
}
