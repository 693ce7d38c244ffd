#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

// A new version of an existing file. The inherited localID and fileId name the
// new version; fileGlobalID and relatedFileLocalID name its file.
class CEventVersionCreated : public CEventFileCreated
{
public:
    static constexpr quint8 kClassType = 20;
    static constexpr int kVersion = 1000;

    explicit CEventVersionCreated(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventVersionCreated* clone() const override;

    QString getFileGlobalID() const;
    void setFileGlobalID(const QString& fileGlobalID);
    quint32 getRelatedFileLocalID() const;
    void setRelatedFileLocalID(quint32 relatedFileLocalID);
    quint32 getPrevVersionLocalID() const;
    void setPrevVersionLocalID(quint32 prevVersionLocalID);
    QString getPrevVersionId() const;
    void setPrevVersionId(const QString& prevVersionId);

protected:
    CEventVersionCreated(const CEventVersionCreated& other);

    QString m_FileGlobalID;
    quint32 m_RelatedFileLocalID = 0;
    quint32 m_PrevVersionLocalID = 0;
    QString m_PrevVersionId;
};
