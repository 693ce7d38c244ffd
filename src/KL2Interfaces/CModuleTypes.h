#pragma once

#include <QString>
#include <QtGlobal>

// The kinds of worker module; values are bits so that sets of modules fit one word.
class CModuleTypes
{
public:
    enum TModuleType : qint32
    {
        eUndefined = -1,
        eNone = 0,
        eWatcherDeamon = 1,
        eWatcher = 2,
        eScanner = 4,
        eArchiver = 8,
        eSynchronizer = 16,
        eRuleEngine = 32,
        eRuleEngineTrigger = 64,
        eReaderWriter = 128,
        eCopyDialog = 256,
        eSpaceDeleter = 512,
        eSocketApi = 1024,
        eArchiveManager = 2048
    };

    // The value itself when it names a module type, eUndefined otherwise.
    static TModuleType toModuleType(quint32 value);
    static QString moduleTypeName(TModuleType type);
};
