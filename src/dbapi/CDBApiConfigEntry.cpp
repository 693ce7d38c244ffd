#include "dbapi/CDBApiConfigEntry.h"

CDBApiConfigEntry::CDBApiConfigEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_ConfigFile(QVariant(QVariant::String))
{
}

CDBApiConfigEntry::~CDBApiConfigEntry() = default;
