#pragma once

#include <QString>
#include <QtGlobal>

#include "threading/CSingleton.h"

// Where the filter files lie: "fsConfig/filter/" below the program's working
// folder, fixed when the object is first used.
class CFSFilterConfig : public CSingleton<CFSFilterConfig>
{
    friend class CSingleton<CFSFilterConfig>;

public:
    ~CFSFilterConfig() override = default;

    // The working folder followed by '/'.
    QString getBaseFolder() const;
    QString getFilterFolder(bool absolute) const;
    QString getDefaultFilterFile(bool absolute) const;
    // Every space uses the default filter file.
    QString getSpaceFilterFile(quint32 spaceID, bool absolute) const;
    bool initialize();

private:
    CFSFilterConfig();

    QString m_BaseFolder;
    QString m_DefaultFilterFile;
    QString m_FilterFolder;
};
