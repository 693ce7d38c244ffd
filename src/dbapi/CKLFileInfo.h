#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

// One file or directory as the scanner compares it: built from the disk
// (fromQFileInfo, fromQFileInfoList) or from the database rows of the file
// system operations, so that both sides are records of one kind. Times are UTC
// in whole seconds on both sides, because the disk keeps finer times than the
// rows and a comparison must not see a difference that is only a fraction.
class CKLFileInfo
{
public:
    // The orders of a record list; every text key is compared upper-cased.
    enum TSortMode
    {
        eSortCreatedNamePath = 0, // and any value other than 1, 2, 3
        eSortCreatedPathName = 1,
        eSortPathName = 2,
        eSortFSIDNamePath = 3
    };

    CKLFileInfo();
    // Each time is taken as UTC and cut to whole seconds.
    CKLFileInfo(bool versionFlag4, bool isDir, const QString& path, const QString& name, const QDateTime& created,
                const QDateTime& modified, const QByteArray& fingerprint, qint64 size, quint32 fileID,
                quint32 versionID, const qint32& origin, quint64 fsID);
    virtual ~CKLFileInfo();
    CKLFileInfo(const CKLFileInfo&) = default;
    CKLFileInfo(CKLFileInfo&&) noexcept = default;
    CKLFileInfo& operator=(const CKLFileInfo&) = default;
    CKLFileInfo& operator=(CKLFileInfo&&) noexcept = default;

    // The entry as the disk shows it now (the information is refreshed first).
    // A failure gives a default record, sets *ok false and logs why; *ok is
    // never set true.
    static CKLFileInfo fromQFileInfo(const QFileInfo& info, const QString& spaceRootPath, bool* ok);
    // The entries as the list already knows them. The first failure gives an
    // empty list and sets *ok false: a scan must not compare a partial listing,
    // which would read the missing entries as deleted.
    static QList<CKLFileInfo> fromQFileInfoList(const QFileInfoList& infos, const QString& spaceRootPath, bool* ok,
                                                bool sort, const TSortMode& mode);
    // Not stable: records equal on every key keep no particular order.
    static void sortList(QList<CKLFileInfo>& list, const TSortMode& mode);

    qint32 m_Origin;       // 0 from the disk, 1 from database rows
    bool m_VersionFlag4;   // database records: the version on disk is compressed
    bool m_IsDir;
    QString m_Path;        // holding directory, space-relative, "/" before and after ("/" for the root)
    QString m_Name;
    QDateTime m_Created;
    QDateTime m_Modified;
    qint64 m_Size;
    quint32 m_FileID;      // tbl_file row
    quint32 m_VersionID;   // tbl_version row of the version on disk
    quint64 m_FSID;        // 0: not readable
    QByteArray m_Fingerprint;
    bool m_Mark;           // free for the record's users
};

// The sort of the path helpers' callers: kind as in CKLFileInfo::TSortMode.
void sortFileInfoList(QList<CKLFileInfo>& list, int kind);
