#pragma once

namespace Policy
{
// Root of the records that can be copied and created through a base pointer
// without throwing: both give null when memory is exhausted.
class SafeCloneableBase
{
public:
    virtual ~SafeCloneableBase() = default;
    virtual SafeCloneableBase* clone() const noexcept = 0;
    virtual SafeCloneableBase* create() const noexcept = 0;

protected:
    SafeCloneableBase() = default;
    SafeCloneableBase(const SafeCloneableBase&) = default;
    SafeCloneableBase& operator=(const SafeCloneableBase&) = default;
};
} // namespace Policy
