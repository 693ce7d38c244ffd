#pragma once

#include <QString>

// LIKE patterns of the file statements. A directory path becomes a prefix
// pattern that matches exactly the Paths that begin with it: the server's
// wildcards "_" and "%" and its escape character "\" in the path stand for
// themselves, so that "/a_b/" never takes in "/aXb/" and "/100%/" never
// "/1000/". Every LIKE over a path is bound with one of these.
class CDBLikePattern
{
public:
    // The text with "\", "%" and "_" each preceded by "\".
    static QString escaped(const QString& text);
    // The escaped text followed by "%": everything that begins with the text.
    static QString prefix(const QString& text);
    // The full path of a directory's content, with its trailing "/": path + name + "/".
    static QString directoryPath(const QString& path, const QString& name);
    // How many characters at the start of path the server took for prefix
    // when it matched the prefix pattern, or -1 when it would not have: the
    // collation makes letter case and normalisation no difference, so the
    // part to replace may differ from prefix, even in length.
    static int matchedLength(const QString& path, const QString& prefix);
};
