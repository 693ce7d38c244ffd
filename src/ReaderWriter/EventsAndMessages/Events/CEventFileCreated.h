#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was created. Also the base of the version events and of the
// version-choice events.
class CEventFileCreated : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 1;
    static constexpr int kVersion = 1000;

    explicit CEventFileCreated(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileCreated* clone() const override;

    // The content of the version is in this machine's archive.
    bool isArchived() const;
    void setArchived(bool archived);

protected:
    CEventFileCreated(const CEventFileCreated& other);

    bool m_Archived = false;
};
