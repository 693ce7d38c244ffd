#pragma once

#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <memory>

#include "IniFile/CDirIterator.h"
#include "dbapi/CKLFileInfo.h"

class CFSFilter;
class IFSOperations;
class QThread;

// The disk's side of a compare run: the folders and the other entries below
// the scan folder as records in the FSID order, read on a thread of its own,
// so that the run reads the database's rows meanwhile. Neither side needs the
// other until the pairing.
//
// Used by its owner's thread only. The destructor stops a listing still
// running and waits for its thread, also while the owner's thread unwinds for
// a cancellation: the thread never outlives the listing.
class CScanDiskListing
{
public:
    // fileSystem (not owned, may be null) tells which folders can be read.
    CScanDiskListing(const QString& scanDir, const QString& spaceRoot, CFSFilter* filter, QDir::Filters filters,
                     int filterModule, IFSOperations* fileSystem = nullptr);
    ~CScanDiskListing();
    CScanDiskListing(const CScanDiskListing&) = delete;
    CScanDiskListing& operator=(const CScanDiskListing&) = delete;

    void start();
    // Waits for the listing and hands its records over, once. A stop request
    // of the calling worker thread ends the walk early and hands nothing
    // over. False when the walk did not reach its end or an entry could not
    // be read (which is logged): a scan must not compare a partial listing.
    // A scan folder that cannot be read is such a failure.
    // What the listing threw is thrown here.
    bool take(QList<CKLFileInfo>& dirs, QList<CKLFileInfo>& files);
    // The sub-folders a taken listing could not read, each with nothing of
    // its own content in the lists: the space-relative path with separators
    // ("/docs/sub/") and the reason.
    QList<QPair<QString, QString>> unreadableFolders() const;

private:
    void run();

    CDirIterator m_Iterator;
    const QString m_SpaceRoot;
    std::unique_ptr<QThread> m_Thread;
    // Written by the listing's thread, read by the owner once it has ended.
    QList<CKLFileInfo> m_Dirs;
    QList<CKLFileInfo> m_Files;
    bool m_Complete = false;
    std::exception_ptr m_Failure;
};
