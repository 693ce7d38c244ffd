#include "synchronizer/CSyncEventEntryCheck.h"

#include <QFileInfo>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "IniFile/CGlobalData.h"
#include "misc/CSafePathComponent.h"

namespace
{
// The classes that change the file tree on disk and so need their file
// information: every handler reads the folder and the name from it.
bool needsFileInformation(quint8 classCode)
{
    switch (classCode) {
    case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 20: case 21: case 22: case 23: case 25: case 62: case 69: case 76:
        return true;
    default:
        return false;
    }
}

bool isSafeID(const QString& id)
{
    return id.isEmpty() || CSafePathComponent::isSafe(id);
}
} // namespace

bool CSyncEventEntryCheck::isSafeRelativePath(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString CSyncEventEntryCheck::metaFolderName()
{
    QString name = CGlobalData::getSpaceMetaFolderName();
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

bool CSyncEventEntryCheck::namesMetaFolder(const QString& path, const QString& name)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return name == metaFolderName();
    return parts.first() == metaFolderName();
}

bool CSyncEventEntryCheck::allSafeIDs(const QStringList& ids)
{
    for (const QString& id : ids) {
        if (!isSafeID(id))
            return false;
    }
    return true;
}

CSyncEventEntryCheck::TResult CSyncEventEntryCheck::check(const AEvent* event, const QString& rootPath)
{
    if (!event)
        return eWrongClass;
    if (!isSafeID(event->getGlobalSpaceID()))
        return eUnsafeGlobalID;
    const TResult treeResult = checkFileTreeEvent(event);
    if (treeResult != eAccepted)
        return treeResult;
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isAbsolute() || !QFileInfo(rootPath).isDir())
        return eUnknownSpaceRoot;
    return eAccepted;
}

CSyncEventEntryCheck::TResult CSyncEventEntryCheck::checkFileTreeEvent(const AEvent* event)
{
    const quint8 classCode = event->getClassType();
    const CEventFileInfo* info = event->getFileInfo();
    if (needsFileInformation(classCode)) {
        if (!info)
            return eNoFileInformation;
        // A version deletion names no file: the receiver takes path and name
        // from its own rows.
        const bool mayLackName = classCode == 21 && info->getFileName().isEmpty();
        if (!mayLackName && !CSafePathComponent::isPlainName(info->getFileName()))
            return eUnsafeName;
    } else if (info && !info->getFileName().isEmpty() && !CSafePathComponent::isPlainName(info->getFileName())) {
        return eUnsafeName;
    }
    if (info && !isSafeRelativePath(info->getFilePath()))
        return eUnsafePath;

    if (const auto* fileEvent = dynamic_cast<const CEventsFile*>(event)) {
        if (!isSafeID(fileEvent->getFileId()) || !isSafeID(fileEvent->getParentId()))
            return eUnsafeGlobalID;
    } else if (needsFileInformation(classCode)) {
        return eWrongClass;
    }

    // A new name must stay one entry; an undelete may leave it empty (the
    // file keeps its own name).
    QString newName;
    bool hasNewName = false;
    QString newPath;
    QStringList ids;
    if (const auto* e = dynamic_cast<const CEventFileRenamed*>(event)) {
        newName = e->getNewFileName();
        hasNewName = true;
    } else if (const auto* e = dynamic_cast<const CEventFileMovedAndRenamed*>(event)) {
        newName = e->getNewName();
        hasNewName = true;
        newPath = e->getNewPath();
        ids << e->getTargetParentFileId();
    } else if (const auto* e = dynamic_cast<const CEventFileMoved*>(event)) {
        newPath = e->getNewPath();
        ids << e->getTargetParentFileId();
    } else if (const auto* e = dynamic_cast<const CEventFolderMovedAndRenamed*>(event)) {
        newName = e->getNewName();
        hasNewName = true;
        newPath = e->getNewPath();
        ids << e->getTargetParentFileId() << e->getGlobalFileIDs();
    } else if (const auto* e = dynamic_cast<const CEventFolderRenamed*>(event)) {
        newName = e->getNewFileName();
        hasNewName = true;
        ids << e->getGlobalFileIDs();
    } else if (const auto* e = dynamic_cast<const CEventFolderMoved*>(event)) {
        newPath = e->getNewPath();
        ids << e->getTargetParentFileId() << e->getGlobalFileIDs();
    } else if (const auto* e = dynamic_cast<const CEventFileUndeleted*>(event)) {
        newName = e->getNewName();
        hasNewName = !newName.isEmpty();
        newPath = e->getNewPath();
        ids << e->getTargetParentFileId();
    } else if (const auto* e = dynamic_cast<const CEventFileRecoveredFromTrash*>(event)) {
        ids << e->getGlobalFileIDs();
    } else if (const auto* e = dynamic_cast<const CEventFolderDeleted*>(event)) {
        ids << e->getGlobalFileIds();
    }
    if (const auto* e = dynamic_cast<const CEventVersionCreated*>(event))
        ids << e->getFileGlobalID() << e->getPrevVersionId();
    if (const auto* e = dynamic_cast<const CEventDownloadFinished*>(event))
        ids << e->getVersionId();

    if (hasNewName && !CSafePathComponent::isPlainName(newName))
        return eUnsafeName;
    if (!isSafeRelativePath(newPath))
        return eUnsafePath;
    // The meta folder holds the exchange folders with content in flight: an
    // entry of that name at the root would be taken for a clash and renamed
    // away, and anything below it would be written among them.
    if (info) {
        const QString targetPath = newPath.isEmpty() ? info->getFilePath() : newPath;
        const QString targetName = hasNewName ? newName : info->getFileName();
        if (namesMetaFolder(info->getFilePath(), info->getFileName()) || namesMetaFolder(targetPath, targetName))
            return eMetaFolder;
    } else if (!newPath.isEmpty() && namesMetaFolder(newPath, QString())) {
        return eMetaFolder;
    }
    if (!allSafeIDs(ids))
        return eUnsafeGlobalID;
    return eAccepted;
}

QString CSyncEventEntryCheck::describe(TResult result)
{
    switch (result) {
    case eAccepted:
        return QStringLiteral("accepted");
    case eNoFileInformation:
        return QStringLiteral("no file information");
    case eUnsafeName:
        return QStringLiteral("name is no single entry of its folder");
    case eUnsafePath:
        return QStringLiteral("path leaves the space");
    case eUnsafeGlobalID:
        return QStringLiteral("global id is no plain path component");
    case eWrongClass:
        return QStringLiteral("event does not match its class code");
    case eUnknownSpaceRoot:
        return QStringLiteral("space root not found");
    case eMetaFolder:
        return QStringLiteral("path names the space's meta folder");
    }
    return QString();
}
