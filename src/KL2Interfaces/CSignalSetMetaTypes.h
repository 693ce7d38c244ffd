#pragma once

// Makes every argument type of the signal sets known to Qt's meta-type system
// under the names the signatures use, so that queued connections between
// threads can carry them.
class CSignalSetMetaTypes
{
public:
    static void registerAll();
};
