#pragma once

#include <QString>

// The file-system operations every subsystem performs on spaces and the
// archive, implemented once per platform. Errors the operation recognises are
// thrown as Exceptions::FileSystemException (or a subclass) by pointer.
class IFSOperations
{
public:
    virtual ~IFSOperations() = default;

    // True when an entry other than a folder is at the path (a symbolic link
    // counts and is not followed); false for nothing there or an empty path.
    // Throws Exceptions::FileSystemException when a folder is at the path.
    virtual bool fileExists(const QString& path) = 0;
};
