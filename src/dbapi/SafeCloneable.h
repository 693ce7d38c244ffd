#pragma once

#include <new>

namespace Policy
{
// Implements clone and create for the record class T on top of Base; adds no data.
template <class T, class Base>
class SafeCloneable : public Base
{
public:
    using Base::Base;
    SafeCloneable() = default;
    SafeCloneable(const SafeCloneable&) = default;
    SafeCloneable& operator=(const SafeCloneable&) = default;

    Base* clone() const noexcept override
    {
        try {
            return new (std::nothrow) T(static_cast<const T&>(*this));
        } catch (...) {
            // A value of the copy could not allocate its content.
            return nullptr;
        }
    }

    Base* create() const noexcept override
    {
        try {
            return new (std::nothrow) T();
        } catch (...) {
            return nullptr;
        }
    }
};
} // namespace Policy
