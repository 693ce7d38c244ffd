#pragma once

#include <QList>
#include <QString>

#include "dbapi/CFileTreeEntry.h"

class CDeviceEntry;
class CUserEntry;
class CUserMetaEntry;

// One member with its profile values and devices, as the member views load
// it. It points to records it does not own: they belong to whoever received
// the entry, and a copy points to the same records.
class CUserModelEntry : public CFileTreeEntry
{
public:
    QString toString() const override;
    quint32 id() const override;

    CUserEntry* user = nullptr;
    QList<CUserMetaEntry*> metaEntries;
    QList<CDeviceEntry*> deviceEntries;
};
