#pragma once

#include <QString>

class CFSFileTypes;

// Reads and writes the file-type data as an INI file: each group a file-type
// group, each key inside it a type with its extension list. Keys outside any
// group are types without a group, read only from a file without groups.
class CFSFileTypesFile
{
public:
    CFSFileTypesFile();
    explicit CFSFileTypesFile(const QString& fileName);
    virtual ~CFSFileTypesFile();
    CFSFileTypesFile(const CFSFileTypesFile&) = delete;
    CFSFileTypesFile& operator=(const CFSFileTypesFile&) = delete;

    // Types already held and not named in the file stay as they were.
    bool load();
    bool load(const QString& fileName);
    bool save(bool overwrite);
    bool save(const QString& fileName, bool overwrite);

    // A copy that the caller owns; nullptr before anything was loaded or set.
    CFSFileTypes* getFileTypes() const;
    // Holds a copy of the given data; nullptr changes nothing.
    void setFileTypes(const CFSFileTypes* fileTypes);
    void clear();

private:
    QString m_FileName;
    CFSFileTypes* m_FileTypes;
};
