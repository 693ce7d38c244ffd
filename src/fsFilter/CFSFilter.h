#pragma once

#include <QString>
#include <QtGlobal>

// Decides per pipeline module whether a file or directory of a space is left
// alone. This form answers the per-entry question only; the exclusion tables
// and filter files arrive with the filter's own classes, and until a module
// has lists nothing is excluded for it.
class CFSFilter
{
public:
    // Module values, one bit each; a value is a plain table key.
    enum EFilterModule : quint32
    {
        eWatcher = 1,
        eScanner = 2,
        eArchiver = 4,
        eSynchronizer = 8,
        eRuleEngine = 16,
        eMessageBuilder = 32,
        eCopyController = 64
    };

    CFSFilter();
    virtual ~CFSFilter();

    // True when the entry name in absoluteDirPath (made relative to the space
    // root) is excluded for the module; type receives the matching entry's
    // report class.
    virtual bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                   const QString& name, bool isDirectory, qint32& type);
};
