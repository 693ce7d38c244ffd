#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <exception>
#include <memory>

#include "IniFile/CDirIterator.h"
#include "dbapi/CKLFileInfo.h"

class CFSFilter;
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
    CScanDiskListing(const QString& scanDir, const QString& spaceRoot, CFSFilter* filter, QDir::Filters filters,
                     int filterModule);
    ~CScanDiskListing();
    CScanDiskListing(const CScanDiskListing&) = delete;
    CScanDiskListing& operator=(const CScanDiskListing&) = delete;

    void start();
    // Waits for the listing and hands its records over, once. A stop request
    // of the calling worker thread ends the walk early and hands nothing
    // over. False when the walk did not reach its end or an entry could not
    // be read (which is logged): a scan must not compare a partial listing.
    // What the listing threw is thrown here.
    bool take(QList<CKLFileInfo>& dirs, QList<CKLFileInfo>& files);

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
