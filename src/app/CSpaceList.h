#pragma once

#include <QList>

#include "dbapi/CSpaceEntry.h"

// The space rows of one read, owned until the list goes out of scope.
struct CSpaceList
{
    QList<CSpaceEntry*> m_Spaces;
    ~CSpaceList() { qDeleteAll(m_Spaces); }
};
