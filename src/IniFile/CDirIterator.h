#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class CFSFilter;
class IFSOperations;

// Lists the entries of a folder, or of the whole tree below it, into folders
// and other entries, adding up the sizes of the latter. An exclusion filter
// may drop single entries; the owner's abort flag or a stop request of the
// calling worker thread ends a walk early.
//
// A folder the walk cannot read (the root or one below it) is not taken as
// empty: it is logged and reported in unreadableFolders(), and nothing below
// it is listed, so that a caller never compares a partial view of it.
class CDirIterator
{
public:
    struct TUnreadableFolder
    {
        // Absolute, in '/' form, without a trailing '/'.
        QString path;
        QString reason;
    };

    CDirIterator(const QString& root, QDirIterator::IteratorFlags flags, CFSFilter* filter = nullptr,
                 const QString& basePath = QString(), int module = 0);
    CDirIterator(const QString& root, QDir::Filters filters, QDirIterator::IteratorFlags flags,
                 CFSFilter* filter = nullptr, const QString& basePath = QString(), int module = 0);
    CDirIterator(const QString& root, const QStringList& nameFilters, QDir::Filters filters,
                 QDirIterator::IteratorFlags flags, CFSFilter* filter = nullptr, const QString& basePath = QString(),
                 int module = 0);
    // The root becomes the folder's absolute path in '/' form with a leading
    // and a trailing '/'; filters and name patterns come from dir.
    CDirIterator(const QDir& dir, QDirIterator::IteratorFlags flags, CFSFilter* filter = nullptr,
                 const QString& basePath = QString(), int module = 0);
    virtual ~CDirIterator();
    CDirIterator(const CDirIterator&) = delete;
    CDirIterator& operator=(const CDirIterator&) = delete;

    const QString& getRoot() const { return m_Root; }
    void setRoot(const QString& root) { m_Root = root; }
    // May be called from any thread; a running walk stops at its next entry.
    void setAborted(bool aborted) { m_Aborted.store(aborted); }
    bool isAborted() const { return m_Aborted.load(); }
    // The operations that tell whether a folder can be read; not owned.
    // Without them the walk uses the platform's own.
    void setFileSystem(IFSOperations* fileSystem) { m_FileSystem = fileSystem; }
    // The folders of the last walk that could not be read.
    const QList<TUnreadableFolder>& unreadableFolders() const { return m_Unreadable; }

    // True when the walk ran to its end; a stopped walk keeps what it found.
    // totalSize is added to, not reset.
    bool dirIterate(QList<QFileInfo>& dirs, QList<QFileInfo>& files, qint64& totalSize, bool caching,
                    bool checkThread);
    bool dirIterate(QList<QFileInfo>& dirs, QList<QFileInfo>& files, bool caching, bool checkThread);

private:
    // totalSize may be null: no size is read then.
    bool walk(QList<QFileInfo>& dirs, QList<QFileInfo>& files, qint64* totalSize, bool caching, bool checkThread);
    // False, recorded and logged, when the folder cannot be read.
    bool readable(IFSOperations* fileSystem, const QString& path);
    bool belowUnreadable(const QString& path) const;

    QString m_Root;
    QDir::Filters m_Filters;
    QStringList m_NameFilters;
    QDirIterator::IteratorFlags m_IteratorFlags;
    CFSFilter* m_Filter;
    int m_FilterModule;
    QString m_BasePath;
    std::atomic<bool> m_Aborted;
    IFSOperations* m_FileSystem = nullptr;
    QList<TUnreadableFolder> m_Unreadable;
};
