#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was modified. Nothing here makes one; it is read and passed on like the others.
class CEventFileModified : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 3;
    static constexpr int kVersion = 1000;

    explicit CEventFileModified(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileModified* clone() const override;

protected:
    CEventFileModified(const CEventFileModified& other);
};
