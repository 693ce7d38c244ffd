#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

// A new version of an existing file. The inherited localID and fileId name the
// new version; fileGlobalID and relatedFileLocalID name its file.
class CEventVersionCreated : public CEventFileCreated
{
public:
    KL_EVENT_CLASS(CEventVersionCreated)

    explicit CEventVersionCreated(QObject* parent = nullptr)
        : CEventFileCreated(parent)
    {
    }

    QString getFileGlobalID() const { return m_FileGlobalID; }
    void setFileGlobalID(const QString& fileGlobalID) { m_FileGlobalID = fileGlobalID; }
    quint32 getRelatedFileLocalID() const { return m_RelatedFileLocalID; }
    void setRelatedFileLocalID(quint32 relatedFileLocalID) { m_RelatedFileLocalID = relatedFileLocalID; }
    quint32 getPrevVersionLocalID() const { return m_PrevVersionLocalID; }
    void setPrevVersionLocalID(quint32 prevVersionLocalID) { m_PrevVersionLocalID = prevVersionLocalID; }
    QString getPrevVersionId() const { return m_PrevVersionId; }
    void setPrevVersionId(const QString& prevVersionId) { m_PrevVersionId = prevVersionId; }

protected:
    CEventVersionCreated(const CEventVersionCreated& other) = default;
    KL_EVENT_FIELDS

    QString m_FileGlobalID;
    quint32 m_RelatedFileLocalID = 0;
    quint32 m_PrevVersionLocalID = 0;
    QString m_PrevVersionId;

private:
    static void handOverAsVersion(AEvent& event, CSerializeXmlFactory* visitor);
};
