#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>

class QDir;
class QFile;
class QFileInfo;

// A '/'-separated path held as its components with a leading and a trailing
// slash flag, so that paths are joined, cut and compared component by
// component. It knows no schemes or hosts: a double slash anywhere, also after
// the scheme of a URL, collapses into one separator.
//
// A component handed out for writing (operator[], lastComponent) may receive
// any text, also one with '/'; the next operation parses the path again.
class CPath
{
public:
    CPath();
    CPath(const char* path);
    CPath(const QString& path);
    explicit CPath(const QFileInfo& info);
    explicit CPath(const QDir& dir);
    explicit CPath(const QFile& file);
    CPath(const CPath& other);
    CPath& operator=(const CPath& other);

    void setPath(const QString& path);
    // Parses the string form again after a component was handed out for writing.
    void normalize() const;

    // "/" when absolute, the components joined by "/", "/" when the trailing
    // flag is set (the root reads "/").
    QString toString() const;
    QString toNativeString() const;
    bool isEmpty() const;
    void setTrailingSlash(bool trailingSlash);
    bool endsWithSlash() const;
    bool startsWithSlash() const;
    int count() const;
    QString at(int index) const;

    bool operator==(const CPath& other) const;
    bool operator!=(const CPath& other) const { return !(*this == other); }
    // Component i for writing; i must be a valid index.
    QString& operator[](int index);
    // The last component for writing, a new empty one when there is none.
    QString& lastComponent();

    // The parent folder, with a trailing slash; the parent of the root is the root.
    CPath parentPath() const;
    // path made relative to this path: each of this path's components that
    // leads the remaining path is removed, the others are passed over.
    CPath relativePath(const CPath& path) const;
    // Appends other. Without a trailing slash here and a leading one there,
    // other's first component is glued to the last one ("/a/b" += "c" gives
    // "/a/bc"), the way suffixes such as ".part" are added to a name.
    CPath& operator+=(const CPath& other);
    CPath operator+(const CPath& other) const;
    // A copy += other, then "." + extension glued on (separators stripped).
    CPath join(const CPath& other, const QString& extension) const;
    // This path becomes other += this path.
    void prepend(const CPath& other);

private:
    void parse(const QString& path) const;
    QString rawString() const;

    // Parsing is lazy: const operations may parse a path edited through
    // operator[] before they read it.
    mutable QStringList m_Path;
    mutable bool m_TrailingSlash;
    mutable bool m_LeadingSlash;
    mutable bool m_Dirty;
};

bool operator<(const CPath& lhs, const CPath& rhs);
// Ignores letter case: paths that differ only in case share a bucket and stay distinct.
uint qHash(const CPath& rhs, uint seed = 0);
QDebug operator<<(QDebug debug, const CPath& path);
