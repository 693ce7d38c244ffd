#pragma once

#include <QtGlobal>

// The codes of pathFiltered(); what each means belongs to the file-system filter.
class CFilterCodes
{
public:
    // The value itself when it is 1 to 6, -1 or -2, otherwise 0.
    static qint32 toFilterType(quint32 value);
};
