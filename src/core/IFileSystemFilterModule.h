#pragma once

#include <QString>
#include <QtGlobal>

class IFSFilterInfoProducer;

// The per-space filter registry as the module supervisor drives it.
class IFileSystemFilterModule
{
public:
    virtual ~IFileSystemFilterModule() = default;

    // Loads and registers the filter file of the space.
    virtual bool loadSpaceFilter(quint32 spaceID, const QString& rootPath) = 0;
    // Reports paths left out by a filter and paths found invalid.
    virtual IFSFilterInfoProducer* getFSFilterInfoProducer() = 0;
};
