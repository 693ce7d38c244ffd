#pragma once

#include "fsapi/IFSOperations.h"

// The portable front end: converts every path to native separators and
// forwards to the platform's implementation, which it owns.
class CFSOperations : public IFSOperations
{
public:
    CFSOperations();
    ~CFSOperations() override;
    CFSOperations(const CFSOperations&) = delete;
    CFSOperations& operator=(const CFSOperations&) = delete;

    // True when the platform implementation could not be created; every
    // operation then answers false.
    bool isInvalid() const { return m_Implementation == nullptr; }

    bool fileExists(const QString& path) override;

private:
    IFSOperations* m_Implementation;
};
