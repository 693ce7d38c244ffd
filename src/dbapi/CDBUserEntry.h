#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_user: a member of a space. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBUserEntry : public Policy::SafeCloneable<CDBUserEntry, CDBEntry>
{
public:
    CDBUserEntry();
    CDBUserEntry(const CDBUserEntry& other) = default;
    CDBUserEntry& operator=(const CDBUserEntry& other) = default;
    ~CDBUserEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_UserName;
    QVariant m_RegServerName;
    QVariant m_RegServerUserID;
    QVariant m_GlobalID;
    QVariant m_UserType;
    QVariant m_UserStatus;
};
