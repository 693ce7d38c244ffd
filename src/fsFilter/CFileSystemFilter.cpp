#include "fsFilter/CFileSystemFilter.h"

#include <QMutexLocker>

#include "fsFilter/CFSFilterConfig.h"
#include "fsFilter/CFSFilterFile.h"
#include "fsFilter/CFSPlatformFilter.h"
#include "threading/logging/createLogStream.h"

CFileSystemFilter::CFileSystemFilter()
    : QObject(nullptr)
    , m_DefaultFilter(nullptr)
{
    loadDefaultFilter();
}

CFileSystemFilter::~CFileSystemFilter()
{
    {
        QMutexLocker lock(&m_SpaceFiltersLock);
        qDeleteAll(m_SpaceFilters);
        m_SpaceFilters.clear();
    }
    QMutexLocker lock(&m_DefaultFilterLock);
    delete m_DefaultFilter;
    m_DefaultFilter = nullptr;
}

QObject* CFileSystemFilter::getQObject()
{
    return this;
}

IFSFilterInfoProducer* CFileSystemFilter::getFSFilterInfoProducer()
{
    return this;
}

bool CFileSystemFilter::listenTo(CFSFilter* filter)
{
    CFSPlatformFilter* platformFilter = dynamic_cast<CFSPlatformFilter*>(filter);
    return platformFilter && platformFilter->connectConsumer(this);
}

void CFileSystemFilter::stopListeningTo(CFSFilter* filter)
{
    if (CFSPlatformFilter* platformFilter = dynamic_cast<CFSPlatformFilter*>(filter))
        platformFilter->disconnectConsumer(this);
}

bool CFileSystemFilter::loadDefaultFilter()
{
    CFSFilterConfig* config = CFSFilterConfig::instance();
    CFSFilterFile file(config->getDefaultFilterFile(true));
    if (!file.load()) {
        KL_CRITICAL << "failed to load default filter file ...";
    }
    QMutexLocker lock(&m_DefaultFilterLock);
    CFSFilter* filter = file.getFilter();
    if (!filter)
        filter = new CFSPlatformFilter();
    if (m_DefaultFilter) {
        // Holders of the default filter keep their pointer.
        *m_DefaultFilter = *filter;
        delete filter;
    } else {
        m_DefaultFilter = filter;
    }
    return listenTo(m_DefaultFilter);
}

CFSFilter* CFileSystemFilter::getDefaultFilter()
{
    QMutexLocker lock(&m_DefaultFilterLock);
    if (!m_DefaultFilter) {
        m_DefaultFilter = new CFSPlatformFilter();
        listenTo(m_DefaultFilter);
    }
    return m_DefaultFilter;
}

CFSFilter* CFileSystemFilter::getSpaceFilter(quint32 spaceID)
{
    QMutexLocker lock(&m_SpaceFiltersLock);
    if (CFSFilter* filter = m_SpaceFilters.value(spaceID, nullptr))
        return filter;
    KL_CRITICAL << "no space filter found for spaceID" << spaceID;
    KL_CRITICAL << "using default filter ...";
    return getDefaultFilter();
}

bool CFileSystemFilter::addSpaceFilter(quint32 spaceID, CFSFilter* filter)
{
    if (!filter)
        return false;
    QMutexLocker lock(&m_SpaceFiltersLock);
    CFSFilter* kept = m_SpaceFilters.value(spaceID, nullptr);
    if (!kept) {
        listenTo(filter);
        m_SpaceFilters.insert(spaceID, filter);
        return true;
    }
    KL_DEBUG << "replacing filter for spaceID" << spaceID;
    *kept = *filter;
    delete filter;
    return true;
}

bool CFileSystemFilter::removeSpaceFilter(quint32 spaceID)
{
    QMutexLocker lock(&m_SpaceFiltersLock);
    CFSFilter* filter = m_SpaceFilters.take(spaceID);
    if (!filter)
        return false;
    stopListeningTo(filter);
    delete filter;
    return true;
}

bool CFileSystemFilter::loadSpaceFilter(quint32 spaceID, const QString& rootPath)
{
    CFSFilter* defaultFilter = getDefaultFilter();
    CFSFilter* filter = defaultFilter ? new CFSPlatformFilter(*defaultFilter) : new CFSPlatformFilter();
    filter->setSpaceID(spaceID);
    filter->setSpaceRootPath(rootPath);
    if (!addSpaceFilter(spaceID, filter)) {
        KL_CRITICAL << "failed to add space filter for spaceID" << spaceID;
        return false;
    }
    return true;
}

void CFileSystemFilter::onPathFiltered(const quint32 spaceID, const QString path, const QString name,
                                       const quint32 type)
{
    emit pathFiltered(spaceID, path, name, type);
}

void CFileSystemFilter::onPathInvalid(const quint32 spaceID, const QString path, const QString name)
{
    emit pathInvalid(spaceID, path, name);
}
