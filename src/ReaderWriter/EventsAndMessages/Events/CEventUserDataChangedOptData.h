#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// Changed optional personal data of the member in the base fields. Nothing here
// makes one; it is read, stored and passed on like the others.
class CEventUserDataChangedOptData : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserDataChangedOptData)

    explicit CEventUserDataChangedOptData(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getNewFirstName() const { return m_NewFirstName; }
    void setNewFirstName(const QString& newFirstName) { m_NewFirstName = newFirstName; }
    QString getNewLastName() const { return m_NewLastName; }
    void setNewLastName(const QString& newLastName) { m_NewLastName = newLastName; }
    QString getNewEMail() const { return m_NewEMail; }
    void setNewEMail(const QString& newEMail) { m_NewEMail = newEMail; }

protected:
    CEventUserDataChangedOptData(const CEventUserDataChangedOptData& other) = default;
    KL_EVENT_FIELDS

    QString m_NewFirstName = QStringLiteral("");
    QString m_NewLastName = QStringLiteral("");
    QString m_NewEMail = QStringLiteral("");
};
