#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// The space was deleted on the server; for the history on this machine only, never
// created from a stream.
class CEventSpaceDeleteSpace : public CEventsSpace
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 61;
    static constexpr int kVersion = 1000;

    explicit CEventSpaceDeleteSpace(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventSpaceDeleteSpace* clone() const override;

    QString getMessage() const;
    void setMessage(const QString& message);
    QString getUserName() const;
    void setUserName(const QString& userName);

protected:
    CEventSpaceDeleteSpace(const CEventSpaceDeleteSpace& other);

    QString m_Message = QStringLiteral("");
    QString m_UserName = QStringLiteral("");
};
