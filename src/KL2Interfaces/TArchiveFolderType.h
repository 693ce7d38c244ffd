#pragma once

#include <QString>
#include <QtGlobal>

// The archive folders whose operations report progress; the names are labels
// for logs and progress displays, not folder names on disk.
enum TArchiveFolderType : quint32
{
    eUndefinedFolder = 0,
    eArchiveFolder = 1,
    ePreArchiveFolder = 2,
    eTempCompareFolder = 3,
    eRestoredVersionsFolder = 4,
    eToDeleteFolder = 5,
    ePublishFolder = 6
};

TArchiveFolderType archiveFolderTypeOf(quint32 value);
QString archiveFolderTypeName(TArchiveFolderType type);
