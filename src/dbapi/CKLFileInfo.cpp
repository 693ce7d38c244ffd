#include "dbapi/CKLFileInfo.h"

#include <algorithm>
#include <vector>

#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QDateTime wholeSecondsUtc(const QDateTime& time)
{
    if (!time.isValid())
        return time;
    // Both sides' times are mostly UTC already, and the rows' in whole
    // seconds: those need no new value.
    if (time.timeSpec() == Qt::UTC) {
        const qint64 msecs = time.toMSecsSinceEpoch();
        if (msecs % 1000 == 0)
            return time;
        return QDateTime::fromSecsSinceEpoch(msecs / 1000, Qt::UTC);
    }
    return QDateTime::fromSecsSinceEpoch(time.toUTC().toSecsSinceEpoch(), Qt::UTC);
}

QString timeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss:zzz"));
}

enum TFailure
{
    eNoFailure,
    eVanished,
    eOtherFailure
};

// The steps shared by the single entry and the list: the record of an entry
// whose information is current, or the reason it cannot be compared.
TFailure convert(const QFileInfo& info, const QString& spaceRootPath, bool fromList, CFSOperations& operations,
                 CKLFileInfo& record)
{
    const QString fileName = info.fileName();
    const QString path = info.path();
    if (fileName.isEmpty()) {
        KL_CRITICAL << "empty fileName ...";
        return eOtherFailure;
    }
    if (path.isEmpty()) {
        KL_CRITICAL << "empty path ...";
        return eOtherFailure;
    }
    // The entry's own path: the same entry as its folder and name joined.
    const QString fullPath = info.filePath();
    const bool isDir = info.isDir();
    quint64 fsID = 0;
    qint64 size = 0;
    QDateTime modified;
    bool entryIsDir = false;
    // One read of the entry gives its identity, size and time. A link is
    // described by what it points to, its identity still its own.
    const bool read = info.isSymLink() ? operations.getFSID(fullPath, fsID)
                                       : operations.getEntryStatus(fullPath, fsID, size, modified, entryIsDir);
    if (!read && !QFileInfo::exists(fullPath)) {
        KL_CRITICAL << "file or dir no longer exists" << quoted(info.filePath());
        return eVanished;
    }
    if (info.isSymLink()) {
        size = info.size();
        modified = info.lastModified().toUTC();
    }
    if (read && !modified.isValid()) {
        if (!fromList) {
            KL_CRITICAL << "invalid modification timestamp ...";
        } else {
            const bool existsNow = QFileInfo::exists(info.filePath());
            KL_CRITICAL << "invalid modification timestamp ..." << quoted(timeText(modified));
            KL_CRITICAL << quoted(fileName) << quoted(info.filePath()) << (existsNow ? "exists" : "does not exists");
            KL_CRITICAL << (existsNow ? "true" : "false");
            KL_CRITICAL << quoted(fileName);
            KL_CRITICAL << quoted(info.filePath());
            KL_CRITICAL << quoted(timeText(modified));
            KL_CRITICAL << quoted(timeText(info.lastModified()));
        }
        return eOtherFailure;
    }
    if (!read || fsID == 0) {
        if (fromList)
            KL_CRITICAL << "invalid fsid ...";
        else
            KL_CRITICAL << "invalid fsid ..." << quoted(fullPath);
        return eOtherFailure;
    }
    const QString relativePath = CPathOperations::makeSpaceRelativePath(spaceRootPath, path, false, true);
    // Cut once here, the record finds both times whole already.
    modified = wholeSecondsUtc(modified);
    record = CKLFileInfo(false, isDir, relativePath, fileName, modified, modified, QByteArray(), size, 0, 0, 0, fsID);
    return eNoFailure;
}

bool lessCreatedNamePath(const CKLFileInfo& a, const CKLFileInfo& b)
{
    if (a.m_Created != b.m_Created)
        return a.m_Created < b.m_Created;
    const QString nameA = a.m_Name.toUpper();
    const QString nameB = b.m_Name.toUpper();
    if (nameA != nameB)
        return nameA < nameB;
    return a.m_Path.toUpper() < b.m_Path.toUpper();
}

bool lessCreatedPathName(const CKLFileInfo& a, const CKLFileInfo& b)
{
    if (a.m_Created != b.m_Created)
        return a.m_Created < b.m_Created;
    const QString pathA = a.m_Path.toUpper();
    const QString pathB = b.m_Path.toUpper();
    if (pathA != pathB)
        return pathA < pathB;
    return a.m_Name.toUpper() < b.m_Name.toUpper();
}

bool lessPathName(const CKLFileInfo& a, const CKLFileInfo& b)
{
    const QString pathA = a.m_Path.toUpper();
    const QString pathB = b.m_Path.toUpper();
    if (pathA != pathB)
        return pathA < pathB;
    return a.m_Name.toUpper() < b.m_Name.toUpper();
}

bool lessFSIDNamePath(const CKLFileInfo& a, const CKLFileInfo& b)
{
    if (a.m_FSID != b.m_FSID)
        return a.m_FSID < b.m_FSID;
    const QString nameA = a.m_Name.toUpper();
    const QString nameB = b.m_Name.toUpper();
    if (nameA != nameB)
        return nameA < nameB;
    return a.m_Path.toUpper() < b.m_Path.toUpper();
}
} // namespace

CKLFileInfo::CKLFileInfo()
    : m_Origin(0), m_VersionFlag4(false), m_IsDir(false), m_Size(-1), m_FileID(0), m_VersionID(0), m_FSID(0),
      m_Mark(false)
{
}

CKLFileInfo::CKLFileInfo(bool versionFlag4, bool isDir, const QString& path, const QString& name,
                         const QDateTime& created, const QDateTime& modified, const QByteArray& fingerprint,
                         qint64 size, quint32 fileID, quint32 versionID, const qint32& origin, quint64 fsID)
    : m_Origin(origin), m_VersionFlag4(versionFlag4), m_IsDir(isDir), m_Path(path), m_Name(name),
      m_Created(wholeSecondsUtc(created)), m_Modified(wholeSecondsUtc(modified)), m_Size(size), m_FileID(fileID),
      m_VersionID(versionID), m_FSID(fsID), m_Fingerprint(fingerprint), m_Mark(false)
{
}

CKLFileInfo::~CKLFileInfo() = default;

CKLFileInfo CKLFileInfo::fromQFileInfo(const QFileInfo& info, const QString& spaceRootPath, bool* ok)
{
    QFileInfo current(info);
    current.refresh();
    CKLFileInfo record;
    CFSOperations operations;
    if (convert(current, spaceRootPath, false, operations, record) != eNoFailure) {
        if (ok)
            *ok = false;
        return CKLFileInfo();
    }
    return record;
}

QList<CKLFileInfo> CKLFileInfo::fromQFileInfoList(const QFileInfoList& infos, const QString& spaceRootPath,
                                                  bool* ok, bool sort, const TSortMode& mode)
{
    QList<CKLFileInfo> records;
    records.reserve(infos.size());
    CFSOperations operations;
    for (const QFileInfo& info : infos) {
        CKLFileInfo record;
        if (convert(info, spaceRootPath, true, operations, record) != eNoFailure) {
            if (ok)
                *ok = false;
            return QList<CKLFileInfo>();
        }
        records.append(record);
    }
    if (sort && !records.isEmpty())
        sortList(records, mode);
    return records;
}

namespace
{
using TLess = bool (*)(const CKLFileInfo&, const CKLFileInfo&);

void sortRecords(QList<CKLFileInfo>& list, TLess less)
{
    // The rows arrive ordered by the database already; a list in order is
    // left as it is.
    if (std::is_sorted(list.cbegin(), list.cend(), less))
        return;
    // Records are large: indices are sorted, and the list's own item
    // pointers are swapped into that order, no record copied.
    const int count = list.size();
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    if (less == lessFSIDNamePath) {
        // The scans' order: identities are nearly always unique, so the
        // identity is compared from a flat copy and the records are read on
        // a tie only.
        std::vector<quint64> ids(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            ids[size_t(i)] = list.at(i).m_FSID;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const quint64 idA = ids[size_t(a)];
            const quint64 idB = ids[size_t(b)];
            if (idA != idB)
                return idA < idB;
            return less(list.at(a), list.at(b));
        });
    } else {
        std::sort(order.begin(), order.end(), [&list, less](int a, int b) { return less(list.at(a), list.at(b)); });
    }
    std::vector<bool> placed(static_cast<size_t>(count), false);
    for (int start = 0; start < count; ++start) {
        if (placed[size_t(start)])
            continue;
        int current = start;
        while (order[size_t(current)] != start) {
            const int next = order[size_t(current)];
            list.swapItemsAt(current, next);
            placed[size_t(current)] = true;
            current = next;
        }
        placed[size_t(current)] = true;
    }
}
} // namespace

void CKLFileInfo::sortList(QList<CKLFileInfo>& list, const TSortMode& mode)
{
    if (list.isEmpty())
        return;
    switch (mode) {
    case eSortCreatedPathName:
        sortRecords(list, lessCreatedPathName);
        break;
    case eSortPathName:
        sortRecords(list, lessPathName);
        break;
    case eSortFSIDNamePath:
        sortRecords(list, lessFSIDNamePath);
        break;
    default:
        sortRecords(list, lessCreatedNamePath);
        break;
    }
}

void sortFileInfoList(QList<CKLFileInfo>& list, int kind)
{
    // An order kind outside the table sorts like kind 0; it is mapped before
    // it becomes the enumeration, which cannot hold it.
    const CKLFileInfo::TSortMode mode =
        kind >= 1 && kind <= 3 ? static_cast<CKLFileInfo::TSortMode>(kind) : CKLFileInfo::eSortCreatedNamePath;
    CKLFileInfo::sortList(list, mode);
}
