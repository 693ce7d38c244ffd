#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "dbapi/CDBConnection.h"

// The file trees of the file-system operation tests: space 1 with its root
// row (ID 1, global id "R") and whatever the test adds, written as SQL on
// the test's own server; and what the tests read back.
namespace FileTree
{
// Space 1 as the space controller knows it: the global id its rows carry
// ("SPACE1") and, where the operation needs one, the root path on disk.
inline void registerSpace(const QString& rootPath = QString())
{
    CExternalSpaceController::TSpaceData space;
    space.globalID = QStringLiteral("SPACE1");
    space.rootPath = rootPath;
    CExternalSpaceController::instance()->setSpace(1, space);
}

inline QString rootSql()
{
    return QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID) VALUES (1, 's', 'SPACE1');"
                          "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, "
                          "CurrentVersionInFSID) VALUES (1, 1, '', '/', 1, 'R', 0, 4294967295);");
}

// One row of tbl_file: "Path|Name|Flags|NameConfirmed|TrashTime set|CurrentVersionInFSID".
inline QStringList fileRows(const CTestDatabase& database, const QString& where = QStringLiteral("1"))
{
    QString out;
    database.runSql(QStringLiteral("SELECT CONCAT(Path, '|', Name, '|', Flags, '|', NameConfirmed, '|', "
                                   "IF(TrashTime IS NULL, '-', 'T'), '|', IFNULL(CurrentVersionInFSID, '-')) "
                                   "FROM kl2.tbl_file WHERE %1 ORDER BY ID")
                        .arg(where),
                    &out);
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A small tree with content, trash and versions:
//   1 root (R) | 2 /docs (D) | 3 /docs/a.txt (F, version 10 "V10" number 1) |
//   4 /docs/sub (S) | 5 /docs/sub/b.txt (F2, version 11 "V11") | 6 /archive (A) |
//   7 /bin trashed (B) | 8 /bin/old.txt trashed (O, version 12 "V12") |
//   9 /docs/sub/gone.txt trashed (G, version 13 "V13")
inline QString treeSql()
{
    return rootSql() + QStringLiteral(
        "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, CurrentVersionID, "
        "CurrentVersionInFSID, TrashTime, Created, FSID) VALUES "
        "(2, 1, '/', 'docs', 1, 'D', 0, NULL, 4294967295, NULL, 1000, 2), "
        "(3, 1, '/docs/', 'a.txt', 0, 'F', 1, 10, 10, NULL, 1000, 3), "
        "(4, 1, '/docs/', 'sub', 1, 'S', 0, NULL, 4294967295, NULL, 1000, 4), "
        "(5, 1, '/docs/sub/', 'b.txt', 0, 'F2', 0, 11, 11, NULL, 1000, 5), "
        "(6, 1, '/', 'archive', 1, 'A', 0, NULL, 4294967295, NULL, 1000, 6), "
        "(7, 1, '/', 'bin', 3, 'B', 0, NULL, NULL, 5000, 1000, 7), "
        "(8, 1, '/bin/', 'old.txt', 2, 'O', 2, 12, NULL, 5000, 1000, 8), "
        "(9, 1, '/docs/sub/', 'gone.txt', 2, 'G', 0, 13, NULL, 4000, 1000, 9);"
        "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created, Fingerprint) "
        "VALUES (10, 1, 3, 'V10', 1, 4, 10, 2000, 'fp10'), (11, 1, 5, 'V11', 1, 4, 11, 2000, 'fp11'), "
        "(12, 1, 8, 'V12', 1, 4, 12, 2000, 'fp12'), (13, 1, 9, 'V13', 1, 4, 13, 2000, 'fp13');"
        "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags, DisplayParentID) VALUES "
        "(1, 3, 10, 0, 0, 0), (1, 5, 11, 0, 0, 0);");
}

// An incoming event of a file-tree class, with its file info.
template <class TEvent>
TEvent* incoming(const QString& globalID, const QString& parentGlobalID, const QString& path, const QString& name,
                 quint8 creatorType = 3)
{
    auto* event = new TEvent();
    event->setSpaceID(1);
    event->setFileId(globalID);
    event->setParentId(parentGlobalID);
    event->setCreatorDeviceId(QStringLiteral("OTHERDEVICE"));
    event->setCreatorType(creatorType);
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    event->setFileInfo(info);
    return event;
}

// Releases its event when the test is done with it.
template <class TEvent>
struct THeld
{
    explicit THeld(TEvent* held) : event(held) {}
    ~THeld() { IGuardedEmit::releaseConnection(event); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    TEvent* operator->() const { return event; }
    TEvent* event;
};

inline void release(QList<AEvent*>& events)
{
    for (AEvent* event : qAsConst(events))
        IGuardedEmit::releaseConnection(event);
    events.clear();
}
} // namespace FileTree
