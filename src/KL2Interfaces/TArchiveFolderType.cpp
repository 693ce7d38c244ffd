#include "KL2Interfaces/TArchiveFolderType.h"

TArchiveFolderType archiveFolderTypeOf(quint32 value)
{
    return value >= eArchiveFolder && value <= ePublishFolder ? static_cast<TArchiveFolderType>(value)
                                                               : eUndefinedFolder;
}

QString archiveFolderTypeName(TArchiveFolderType type)
{
    switch (type) {
    case eArchiveFolder:
        return QStringLiteral("archive");
    case ePreArchiveFolder:
        return QStringLiteral("preArchive");
    case eTempCompareFolder:
        return QStringLiteral("tempCompare");
    case eRestoredVersionsFolder:
        return QStringLiteral("restoredVersions");
    case eToDeleteFolder:
        return QStringLiteral("toDelete");
    case ePublishFolder:
        return QStringLiteral("publish");
    default:
        return QStringLiteral("undefined");
    }
}
