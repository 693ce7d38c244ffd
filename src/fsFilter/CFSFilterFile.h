#pragma once

#include <QString>

class CFSFilter;

// Reads and writes one exclusion filter as an INI file: the group "options"
// with one key per module, and per category a group holding the array
// "excludes" of entries (the text, "modules" and "type"). The held filter
// starts with the built-in entries, so a file only adds to them.
class CFSFilterFile
{
public:
    CFSFilterFile();
    explicit CFSFilterFile(const QString& fileName);
    virtual ~CFSFilterFile();
    CFSFilterFile(const CFSFilterFile&) = delete;
    CFSFilterFile& operator=(const CFSFilterFile&) = delete;

    bool load();
    bool load(const QString& fileName);
    bool save(bool overwrite);
    bool save(const QString& fileName, bool overwrite);

    // A copy of the held filter (a platform filter) that the caller owns;
    // nullptr when none is held.
    CFSFilter* getFilter() const;
    // Holds a copy of the given filter; nullptr changes nothing.
    void setFilter(const CFSFilter* filter);

private:
    QString m_FileName;
    CFSFilter* m_Filter;
};
