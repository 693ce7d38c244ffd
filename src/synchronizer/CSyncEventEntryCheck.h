#pragma once

#include <QString>
#include <QStringList>

class AEvent;

// The one check every event passes before a handler acts on it. Names, paths
// and ids in an event come from another member and end up in paths on disk:
// a name must stay one entry of its folder, a path must not climb out of the
// space, an id must be one plain component, and the space must have a root
// folder that exists. Changes of the file tree must carry their file
// information.
class CSyncEventEntryCheck
{
public:
    enum TResult
    {
        eAccepted = 0,
        eNoFileInformation,
        eUnsafeName,
        eUnsafePath,
        eUnsafeGlobalID,
        eWrongClass,
        eUnknownSpaceRoot,
        eMetaFolder
    };

    // rootPath: the space's root folder as the space data knows it (empty
    // when the space is unknown).
    static TResult check(const AEvent* event, const QString& rootPath);
    static QString describe(TResult result);

    // A member's folder path ("/", "/a/b/"): no component ".." or ".", no NUL.
    static bool isSafeRelativePath(const QString& path);

    // True when name in the folder path, or the path itself, is the space's
    // meta folder at the root or lies below it.
    static bool namesMetaFolder(const QString& path, const QString& name);
    static QString metaFolderName();

private:
    static TResult checkFileTreeEvent(const AEvent* event);
    static bool allSafeIDs(const QStringList& ids);
};
