#pragma once

#include <QString>
#include <QtGlobal>

class CFSFilter;

// The exclusion filters as the watcher and the rule engine reach them: the
// filter of each space, and the exclusion question with the entry's kind.
class CFSLayerFilters
{
public:
    CFSLayerFilters() = delete;

    // The filter registered for the space, else the default filter; never null.
    static CFSFilter* getSpaceFilter(quint32 spaceID);
    // Registers the filter of a space (null removes it); the filter object
    // stays its creator's and must live as long as it is registered.
    static void setSpaceFilter(quint32 spaceID, CFSFilter* filter);
    // Whether the entry name in the space-relative folder path is excluded for
    // the module (a CFSFilter module value); type receives the report class.
    static bool isExcluded(CFSFilter* filter, quint32 module, const QString& relativeDirPath, const QString& name,
                           bool isDirectory, qint32& type);
};
