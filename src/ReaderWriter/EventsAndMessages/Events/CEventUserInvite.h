#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// The member in the base fields invited a person; the invited person's data is
// not part of the XML form.
class CEventUserInvite : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 14;
    static constexpr int kVersion = 1000;

    explicit CEventUserInvite(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserInvite* clone() const override;

    QString getToInviteUserName() const;
    void setToInviteUserName(const QString& toInviteUserName);
    qint32 getToInviteRights() const;
    void setToInviteRights(qint32 toInviteRights);
    QString getToInviteEMail() const;
    void setToInviteEMail(const QString& toInviteEMail);
    QString getToInviteRegServer() const;
    void setToInviteRegServer(const QString& toInviteRegServer);

protected:
    CEventUserInvite(const CEventUserInvite& other);

    QString m_ToInviteUserName = QStringLiteral("");
    qint32 m_ToInviteRights = 0;
    QString m_ToInviteEMail = QStringLiteral("");
    QString m_ToInviteRegServer = QStringLiteral("");
};
