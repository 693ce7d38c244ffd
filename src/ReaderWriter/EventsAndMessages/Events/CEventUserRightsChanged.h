#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// A member of the space gets new rights; targetUserId is the member's local id on
// the client that made the event, globalTargetUserId its global user id.
class CEventUserRightsChanged : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 18;
    static constexpr int kVersion = 1000;

    explicit CEventUserRightsChanged(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserRightsChanged* clone() const override;

    qint32 getNewRights() const;
    void setNewRights(qint32 newRights);
    quint32 getTargetUserId() const;
    void setTargetUserId(quint32 targetUserId);
    QString getGlobalTargetUserId() const;
    void setGlobalTargetUserId(const QString& globalTargetUserId);

protected:
    CEventUserRightsChanged(const CEventUserRightsChanged& other);

    qint32 m_NewRights = 0;
    quint32 m_TargetUserId = 0;
    QString m_GlobalTargetUserId = QStringLiteral("");
};
