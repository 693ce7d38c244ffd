#include "fsapi/CFSLock.h"

#include <QDir>
#include <new>

#include "fsapi/linux/CLinuxFSLock.h"

CFSLock::CFSLock(const QString& path)
    : CFSLock(path, new (std::nothrow) CLinuxFSLock())
{
}

CFSLock::CFSLock(const QString& path, IFSLock* platformLock)
    : m_Lock(platformLock)
    , m_Path(path)
{
}

CFSLock::~CFSLock()
{
    delete m_Lock;
}

bool CFSLock::lockExclusive()
{
    return m_Lock && m_Lock->lockExclusive(QDir::toNativeSeparators(m_Path));
}

bool CFSLock::isNotOpenedForWriting()
{
    return m_Lock && m_Lock->isNotOpenedForWriting(QDir::toNativeSeparators(m_Path));
}

bool CFSLock::isNotOpened()
{
    return m_Lock && m_Lock->isNotOpened(QDir::toNativeSeparators(m_Path));
}

bool CFSLock::lockShared()
{
    return m_Lock && m_Lock->lockShared(QDir::toNativeSeparators(m_Path));
}

bool CFSLock::releaseLock()
{
    return m_Lock ? m_Lock->releaseLock() : true;
}

bool CFSLock::isLocked()
{
    return m_Lock ? m_Lock->isLocked() : false;
}
