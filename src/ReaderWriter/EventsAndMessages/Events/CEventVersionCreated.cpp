#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"

const CEventLevel& CEventVersionCreated::fieldLevel()
{
    // The file's global id is handed over in the file-event group (handOverAsVersion).
    static const CEventLevel level =
        CEventLevel(&CEventFileCreated::fieldLevel(), kClassType,
                    {
                        {&CEventVersionCreated::m_FileGlobalID},
                        {&CEventVersionCreated::m_RelatedFileLocalID, "relatedFileLocalID",
                         CSerializeXmlFactory::eLocalFileID},
                        {&CEventVersionCreated::m_PrevVersionLocalID, "prevVersionLocalID",
                         CSerializeXmlFactory::eLocalVersionID},
                        CEventLevel::TField(&CEventVersionCreated::m_PrevVersionId, "prevVersionId",
                                            CSerializeXmlFactory::eGlobalVersionID)
                            .withSecondText(&CEventVersionCreated::m_FileGlobalID),
                    })
            .withHandOver(&CEventVersionCreated::handOverAsVersion);
    return level;
}

// The local API knows a version's values under names of its own: the file-event
// values name the version's file, and the inherited global id is the version's.
void CEventVersionCreated::handOverAsVersion(AEvent& event, CSerializeXmlFactory* visitor)
{
    CEventVersionCreated& self = static_cast<CEventVersionCreated&>(event);
    const quint8 fileCreated = CEventFileCreated::kClassType;
    visitor->beginObject(&fileCreated);
    visitor->beginObject(&s_BaseGroupCode);
    visitor->beginObject(&s_BaseGroupCode);
    self.handOverLevel(visitor, AEvent::fieldLevel());
    visitor->endObject();
    QMutexLocker locker(&self.m_Mutex);
    visitor->writeValue(QStringLiteral("localFileID"), QVariant(static_cast<uint>(self.m_LocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
    visitor->writeValue(QStringLiteral("fileId"), QVariant(self.m_FileGlobalID), CSerializeXmlFactory::eGlobalFileID,
                        self.m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("parentFileId"), QVariant(self.m_ParentId),
                        CSerializeXmlFactory::eGlobalParentID, self.m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("parentLocalID"), QVariant(static_cast<uint>(self.m_ParentLocalID)),
                        CSerializeXmlFactory::eLocalParentID, QString(), QString());
    visitor->endObject();
    CEventFileCreated::fieldLevel().fields().handOver(visitor, self, self.m_SpaceId);
    visitor->endObject();
    visitor->writeValue(QStringLiteral("versionId"), QVariant(self.m_FileId), CSerializeXmlFactory::eGlobalVersionID,
                        self.m_SpaceId, self.m_FileGlobalID);
    fieldLevel().fields().handOver(visitor, self, self.m_SpaceId);
}
