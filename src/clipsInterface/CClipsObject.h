#pragma once

// The base of the classes that wrap a part of the rule library.
class CClipsObject
{
public:
    virtual ~CClipsObject() = default;
};
