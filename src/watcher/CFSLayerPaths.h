#pragma once

#include <QString>

#include "fsapi/CPathOperations.h"

// The path helpers as the watcher and the rule engine call them: the
// project's path operations together with the splitting and joining forms
// these callers need.
class CFSLayerPaths : public CPathOperations
{
public:
    CFSLayerPaths() = delete;

    // The parent folder and the last component of a path. With separators the
    // parent begins and ends with a separator ("/" for an entry of the root):
    // /docs/a.txt gives /docs/ and a.txt. False (critical line) for an empty
    // path or one without components; the out values are then unchanged.
    static bool splitPath(const QString& path, QString& parent, QString& name, bool native, bool separators);
    // The same, with the last component cut at its first "." searched from the
    // second character on when that "." stands at index 2 or later.
    static bool splitPath(const QString& path, QString& parent, QString& baseName, QString& suffix, bool native,
                          bool separators);
    // A separator at the start and at the end where either is missing; an
    // empty path becomes the separator alone.
    static void addSeparators(QString& path, bool native);
    // The path relative to the space root (CPathOperations::makeSpaceRelativePath:
    // a case-sensitive cut at a component boundary); with separators it begins
    // and ends with one, without them it has none at either end. An empty path
    // gives the separator alone.
    static QString makeSpaceRelativePath(const QString& spaceRootPath, const QString& path, bool native,
                                         bool separators);
};
