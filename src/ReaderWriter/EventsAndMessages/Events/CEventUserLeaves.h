#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// The member in the base fields leaves the space.
class CEventUserLeaves : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 15;
    static constexpr int kVersion = 1001;

    explicit CEventUserLeaves(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserLeaves* clone() const override;

    // The member also deletes the space's folder on its own disk.
    bool isDeleteLocaly() const;
    void setDeleteLocaly(bool deleteLocaly);

protected:
    CEventUserLeaves(const CEventUserLeaves& other);

    bool m_DeleteLocaly = false;
};
