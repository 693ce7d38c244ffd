#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// The member in the base fields removed another member from the space.
class CEventUserKicked : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 17;
    static constexpr int kVersion = 1000;

    explicit CEventUserKicked(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserKicked* clone() const override;

    QString getToKickUserName() const;
    void setToKickUserName(const QString& toKickUserName);
    QString getToKickUserRegServer() const;
    void setToKickUserRegServer(const QString& toKickUserRegServer);
    QString getToKickUserId() const;
    void setToKickUserId(const QString& toKickUserId);

protected:
    CEventUserKicked(const CEventUserKicked& other);

    QString m_ToKickUserName = QStringLiteral("");
    QString m_ToKickUserRegServer = QStringLiteral("");
    QString m_ToKickUserId = QStringLiteral("");
};
