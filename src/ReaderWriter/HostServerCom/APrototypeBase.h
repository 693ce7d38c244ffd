#pragma once

#include "dbapi/SafeCloneableBase.h"

// The part of every object made by number (physical and logical protocols,
// transfer objects): its key and its one-time set-up. The set-up runs once per
// object, through ensureInitialized, when a factory hands the object out.
class APrototypeBase : public Policy::SafeCloneableBase
{
public:
    ~APrototypeBase() override = default;

    virtual bool isInitialized() const = 0;
    virtual void ensureInitialized() = 0;
    virtual void cleanup() = 0;
    virtual int getKey() const = 0;
    // The class's own set-up; whether it succeeded.
    virtual bool initialize() = 0;
    // Releases what the object holds while it works.
    virtual void doCleanup() = 0;

protected:
    APrototypeBase() = default;
    APrototypeBase(const APrototypeBase&) = default;
    APrototypeBase& operator=(const APrototypeBase&) = default;
};
