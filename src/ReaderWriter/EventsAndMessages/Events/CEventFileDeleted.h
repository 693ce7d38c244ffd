#pragma once

#include <QDateTime>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was moved to the space's trash.
class CEventFileDeleted : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 2;
    static constexpr int kVersion = 1000;

    explicit CEventFileDeleted(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileDeleted* clone() const override;

    QDateTime getDeleteTimeStamp() const;
    void setDeleteTimeStamp(const QDateTime& deleteTimeStamp);

protected:
    CEventFileDeleted(const CEventFileDeleted& other);

    QDateTime m_DeleteTimeStamp;
};
