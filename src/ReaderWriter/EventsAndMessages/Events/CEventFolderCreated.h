#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A folder was created.
class CEventFolderCreated : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 8;
    static constexpr int kVersion = 1000;

    explicit CEventFolderCreated(QObject* parent = nullptr);

    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFolderCreated* clone() const override;

protected:
    CEventFolderCreated(const CEventFolderCreated& other);
};
