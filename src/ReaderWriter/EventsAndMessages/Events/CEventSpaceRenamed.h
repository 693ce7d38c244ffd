#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// The space got a new name; only ever read from a stream.
class CEventSpaceRenamed : public CEventsSpace
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 74;
    static constexpr int kVersion = 1000;

    explicit CEventSpaceRenamed(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventSpaceRenamed* clone() const override;

    QString getNewSpaceName() const;
    void setNewSpaceName(const QString& newSpaceName);

protected:
    CEventSpaceRenamed(const CEventSpaceRenamed& other);

    QString m_NewSpaceName = QStringLiteral("");
};
