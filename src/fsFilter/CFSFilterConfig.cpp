#include "fsFilter/CFSFilterConfig.h"

#include <QDir>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const QString kFilterFolder = QStringLiteral("fsConfig/filter/");
const QString kDefaultFilterFile = QStringLiteral("fsConfig/filter/default.ini");
} // namespace

CFSFilterConfig::CFSFilterConfig()
{
    initialize();
}

QString CFSFilterConfig::getBaseFolder() const
{
    return m_BaseFolder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : m_BaseFolder;
}

QString CFSFilterConfig::getFilterFolder(bool absolute) const
{
    if (!absolute)
        return kFilterFolder;
    return m_FilterFolder.isEmpty() ? m_BaseFolder + kFilterFolder : m_FilterFolder;
}

QString CFSFilterConfig::getDefaultFilterFile(bool absolute) const
{
    if (!absolute)
        return kDefaultFilterFile;
    return m_DefaultFilterFile.isEmpty() ? m_BaseFolder + kDefaultFilterFile : m_DefaultFilterFile;
}

QString CFSFilterConfig::getSpaceFilterFile(quint32 /*spaceID*/, bool absolute) const
{
    return getDefaultFilterFile(absolute);
}

bool CFSFilterConfig::initialize()
{
    m_BaseFolder = getBaseFolder();
    m_DefaultFilterFile = getDefaultFilterFile(true);
    m_FilterFolder = getFilterFolder(true);
    KL_DEBUG << quoted(m_BaseFolder) << quoted(m_FilterFolder) << quoted(m_DefaultFilterFile);
    return true;
}
