#include "dbapi/CUserModelEntry.h"

#include "dbapi/CDeviceEntry.h"
#include "dbapi/CUserEntry.h"
#include "dbapi/CUserMetaEntry.h"

quint32 CUserModelEntry::id() const
{
    return user ? user->id() : 0;
}

QString CUserModelEntry::toString() const
{
    if (!user)
        return QString();
    QString text = user->toString() + QLatin1Char('\n');
    for (const CDeviceEntry* device : deviceEntries)
        text += device->toString() + QLatin1Char('\n');
    for (const CUserMetaEntry* meta : metaEntries)
        text += meta->toString() + QLatin1Char('\n');
    return text;
}
