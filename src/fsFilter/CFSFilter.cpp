#include "fsFilter/CFSFilter.h"

CFSFilter::CFSFilter() = default;

CFSFilter::~CFSFilter() = default;

bool CFSFilter::isExcludedInSpace(quint32 /*module*/, const QString& /*spaceRootPath*/,
                                  const QString& /*absoluteDirPath*/, const QString& /*name*/, bool /*isDirectory*/,
                                  qint32& /*type*/)
{
    return false;
}
