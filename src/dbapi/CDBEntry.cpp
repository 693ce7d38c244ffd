#include "dbapi/CDBEntry.h"

CDBEntry::~CDBEntry() = default;

QString CDBEntry::toString() const
{
    return QStringLiteral("CDBEntry");
}
