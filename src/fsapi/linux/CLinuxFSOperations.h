#pragma once

#include "fsapi/IFSOperations.h"

// The file-system operations on Linux, straight on the C library. Paths go to
// the system as local 8-bit bytes. It keeps no state between calls.
class CLinuxFSOperations : public IFSOperations
{
public:
    CLinuxFSOperations() = default;
    ~CLinuxFSOperations() override = default;

    bool fileExists(const QString& path) override;
};
