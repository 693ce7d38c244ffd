#include "fsapi/CFSOperations.h"

#include <QDir>
#include <new>

#include "fsapi/linux/CLinuxFSOperations.h"

CFSOperations::CFSOperations()
    : m_Implementation(new (std::nothrow) CLinuxFSOperations())
{
}

CFSOperations::~CFSOperations()
{
    delete m_Implementation;
}

bool CFSOperations::fileExists(const QString& path)
{
    if (!m_Implementation)
        return false;
    const QString nativePath = QDir::toNativeSeparators(path);
    return m_Implementation->fileExists(nativePath);
}
