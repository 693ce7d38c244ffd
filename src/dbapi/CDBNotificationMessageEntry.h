#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_notificationmessage. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBNotificationMessageEntry : public Policy::SafeCloneable<CDBNotificationMessageEntry, CDBEntry>
{
public:
    CDBNotificationMessageEntry();
    CDBNotificationMessageEntry(const CDBNotificationMessageEntry& other) = default;
    CDBNotificationMessageEntry& operator=(const CDBNotificationMessageEntry& other) = default;
    ~CDBNotificationMessageEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_FileID;
    QVariant m_VersionID;
    QVariant m_Type;
    QVariant m_Status;
    QVariant m_Created;
    QVariant m_Subject;
    QVariant m_MessageText;
    QVariant m_Receivers;
};
