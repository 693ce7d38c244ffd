#pragma once

#include <QString>

#include "dbapi/SafeCloneableBase.h"

// Abstract base of every database row record: one value per column, filled
// from query rows or bound to statement placeholders by the database layer.
class CDBEntry : public Policy::SafeCloneableBase
{
public:
    ~CDBEntry() override = 0;
    CDBEntry* clone() const noexcept override = 0;
    CDBEntry* create() const noexcept override = 0;
    // A text for logs.
    virtual QString toString() const;

protected:
    CDBEntry() = default;
    CDBEntry(const CDBEntry&) = default;
    CDBEntry& operator=(const CDBEntry&) = default;
};
