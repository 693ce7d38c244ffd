#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_apiconfig: a configuration file of the local socket API. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBApiConfigEntry : public Policy::SafeCloneable<CDBApiConfigEntry, CDBEntry>
{
public:
    CDBApiConfigEntry();
    CDBApiConfigEntry(const CDBApiConfigEntry& other) = default;
    CDBApiConfigEntry& operator=(const CDBApiConfigEntry& other) = default;
    ~CDBApiConfigEntry() override;

    QVariant m_ID;
    QVariant m_ConfigFile;
};
