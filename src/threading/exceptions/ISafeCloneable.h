#pragma once

// Objects that can be copied through a base pointer without throwing.
class ISafeCloneable
{
public:
    // A new heap copy of the object's dynamic type, or null when memory is exhausted.
    virtual ISafeCloneable* clone() const noexcept = 0;
    virtual ~ISafeCloneable() = default;
};
