#include "KL2Interfaces/CModuleTypes.h"

CModuleTypes::TModuleType CModuleTypes::toModuleType(quint32 value)
{
    switch (value) {
    case eNone:
    case eWatcherDeamon:
    case eWatcher:
    case eScanner:
    case eArchiver:
    case eSynchronizer:
    case eRuleEngine:
    case eRuleEngineTrigger:
    case eReaderWriter:
    case eCopyDialog:
    case eSpaceDeleter:
    case eSocketApi:
    case eArchiveManager:
        return static_cast<TModuleType>(value);
    default:
        return eUndefined;
    }
}

QString CModuleTypes::moduleTypeName(TModuleType type)
{
    switch (type) {
    case eNone:
        return QStringLiteral("None");
    case eWatcherDeamon:
        return QStringLiteral("WatcherDeamon");
    case eWatcher:
        return QStringLiteral("Watcher");
    case eScanner:
        return QStringLiteral("Scanner");
    case eArchiver:
        return QStringLiteral("Archiver");
    case eSynchronizer:
        return QStringLiteral("Synchronizer");
    case eRuleEngine:
        return QStringLiteral("RuleEngine");
    case eRuleEngineTrigger:
        return QStringLiteral("RuleEngineTrigger");
    case eReaderWriter:
        return QStringLiteral("ReaderWriter");
    case eCopyDialog:
        return QStringLiteral("CopyDialog");
    case eSpaceDeleter:
        return QStringLiteral("SpaceDeleter");
    case eSocketApi:
        return QStringLiteral("SocketAPI");
    case eArchiveManager:
        return QStringLiteral("ArchiveManager");
    default:
        return QStringLiteral("Undefined");
    }
}
