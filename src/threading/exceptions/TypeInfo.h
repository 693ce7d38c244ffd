#pragma once

#include <cassert>
#include <typeinfo>

// A copyable, ordered wrapper of a std::type_info, usable as a map key.
class TypeInfo
{
public:
    TypeInfo(const std::type_info& info)
        : pInfo_(&info)
    {
    }

    bool before(const TypeInfo& rhs) const
    {
        assert(pInfo_);
        assert(rhs.pInfo_);
        return pInfo_->before(*rhs.pInfo_) != 0;
    }

    const char* name() const
    {
        assert(pInfo_);
        return pInfo_->name();
    }

    const std::type_info& get() const
    {
        assert(pInfo_);
        return *pInfo_;
    }

private:
    const std::type_info* pInfo_;
};

inline bool operator<(const TypeInfo& lhs, const TypeInfo& rhs)
{
    return lhs.before(rhs);
}

inline bool operator==(const TypeInfo& lhs, const TypeInfo& rhs)
{
    return lhs.get() == rhs.get();
}
