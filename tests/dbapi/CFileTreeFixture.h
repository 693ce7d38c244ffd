#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "dbapi/CDBConnection.h"

// The file trees of the file-system operation tests: space 1 with its root
// row (ID 1, global id "R") and whatever the test adds, written as SQL on
// the test's own server; and what the tests read back.
namespace FileTree
{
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

inline void release(QList<AEvent*>& events)
{
    for (AEvent* event : qAsConst(events))
        IGuardedEmit::releaseConnection(event);
    events.clear();
}
} // namespace FileTree
