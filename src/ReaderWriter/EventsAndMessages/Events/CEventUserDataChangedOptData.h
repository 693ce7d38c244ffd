#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// Changed optional personal data of the member in the base fields. Nothing here
// makes one; it is read, stored and passed on like the others.
class CEventUserDataChangedOptData : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 19;
    static constexpr int kVersion = 1000;

    explicit CEventUserDataChangedOptData(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserDataChangedOptData* clone() const override;

    QString getNewFirstName() const;
    void setNewFirstName(const QString& newFirstName);
    QString getNewLastName() const;
    void setNewLastName(const QString& newLastName);
    QString getNewEMail() const;
    void setNewEMail(const QString& newEMail);

protected:
    CEventUserDataChangedOptData(const CEventUserDataChangedOptData& other);

    QString m_NewFirstName = QStringLiteral("");
    QString m_NewLastName = QStringLiteral("");
    QString m_NewEMail = QStringLiteral("");
};
