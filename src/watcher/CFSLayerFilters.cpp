#include "watcher/CFSLayerFilters.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "fsFilter/CFSFilter.h"

namespace
{
struct TRegistry
{
    QMutex mutex;
    QHash<quint32, CFSFilter*> filters;
    CFSFilter defaultFilter;
};

TRegistry& registry()
{
    static TRegistry instance;
    return instance;
}
} // namespace

CFSFilter* CFSLayerFilters::getSpaceFilter(quint32 spaceID)
{
    TRegistry& filters = registry();
    QMutexLocker lock(&filters.mutex);
    return filters.filters.value(spaceID, &filters.defaultFilter);
}

void CFSLayerFilters::setSpaceFilter(quint32 spaceID, CFSFilter* filter)
{
    TRegistry& filters = registry();
    QMutexLocker lock(&filters.mutex);
    if (filter)
        filters.filters.insert(spaceID, filter);
    else
        filters.filters.remove(spaceID);
}

bool CFSLayerFilters::isExcluded(CFSFilter* filter, quint32 module, const QString& relativeDirPath,
                                 const QString& name, bool isDirectory, qint32& type)
{
    if (!filter)
        return false;
    // The watcher's paths are relative to the space already: the check that
    // makes them relative would report a missing root for every change.
    return filter->isExcluded(module, relativeDirPath, name, isDirectory, type);
}
