#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// The space is to be brought to a newer format version.
class CEventSpaceUpdateVersion : public CEventsSpace
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 72;
    static constexpr int kVersion = 1000;

    explicit CEventSpaceUpdateVersion(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventSpaceUpdateVersion* clone() const override;

    qint32 getSpaceVersion() const;
    void setSpaceVersion(qint32 spaceVersion);

protected:
    CEventSpaceUpdateVersion(const CEventSpaceUpdateVersion& other);

    qint32 m_SpaceVersion = 0;
};
