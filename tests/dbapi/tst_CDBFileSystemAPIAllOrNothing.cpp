#include <QtTest>

#include <functional>

#include "CDBTestHelpers.h"
#include "CFileTreeFixture.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/raiseDBExceptions.h"

using namespace FileTree;

namespace
{
const QDateTime kTime = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);

using TOperation = std::function<bool(CDBFileSystemAPI&, QList<AEvent*>&)>;

struct TCase
{
    const char* name;
    TOperation operation;
};

QList<TCase> cases()
{
    return {
        {"local directory with ancestors",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.createDirectory(1, "/archive/x/", "y", 9, "DEV", kTime, events, true);
         }},
        {"local file with ancestors",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.createFile(1, "/new/deeper/", "n.txt", 9, "DEV", kTime, kTime, 5, events, true);
         }},
        {"local version",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             bool conflicted = false;
             return api.createFileVersion(1, "/docs/", "a.txt", 3, "DEV", kTime, 99, events, conflicted);
         }},
        {"local file move",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.moveFile(1, "/docs/", "/archive/", "a.txt", "DEV", events);
         }},
        {"local file rename",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.renameFile(1, "/docs/", "a.txt", "c.txt", "DEV", events);
         }},
        {"local file move and rename",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.moveAndRenameFile(1, "/docs/", "a.txt", "/archive/", "c.txt", "DEV", events);
         }},
        {"local directory move",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.moveDirectory(1, "/docs/", "/archive/", "sub", "DEV", events);
         }},
        {"local directory rename",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.renameDirectory(1, "/", "docs", "papers", "DEV", events);
         }},
        {"local directory move and rename",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.moveAndRenameDirectory(1, "/docs/", "sub", "/archive/", "new", "DEV", events);
         }},
        {"local file trash",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.trashFile(1, "/docs/", "a.txt", kTime, "DEV", events);
         }},
        {"local directory trash",
         [](CDBFileSystemAPI& api, QList<AEvent*>& events) {
             return api.trashDirectory(1, "/", "docs", kTime, "DEV", events);
         }},
        {"name clash of a directory",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) { return api.renameDirectory(1, "/", "docs", "docs(x)"); }},
        {"incoming file",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFirstFileCreated> event(incoming<CEventFirstFileCreated>("NV", "S", "/docs/sub/", "n.txt"));
             event->setFileGlobalID(QStringLiteral("NF"));
             quint32 id = 0;
             return api.createFile(event.event, id);
         }},
        {"incoming version",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventVersionCreated> event(incoming<CEventVersionCreated>("V99", "D", "/docs/", "a.txt"));
             event->setFileGlobalID(QStringLiteral("F"));
             event->setPrevVersionId(QStringLiteral("V10"));
             bool conflicted = false;
             quint32 id = 0;
             return api.createFileVersion(event.event, conflicted, id);
         }},
        {"incoming file move and rename",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFileMovedAndRenamed> event(
                 incoming<CEventFileMovedAndRenamed>("F", "D", "/docs/", "a.txt", 6));
             event->setTargetParentFileId(QStringLiteral("B"));
             event->setNewPath(QStringLiteral("/bin/"));
             event->setNewName(QStringLiteral("moved.txt"));
             bool trashChanged = false;
             return api.moveAndRenameFile(event.event, trashChanged);
         }},
        {"incoming directory move into the trash",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFolderMoved> event(incoming<CEventFolderMoved>("S", "D", "/docs/", "sub"));
             event->setTargetParentFileId(QStringLiteral("B"));
             event->setNewPath(QStringLiteral("/bin/"));
             event->getGlobalFileIDs() << QStringLiteral("G");
             return api.moveDirectory(event.event);
         }},
        {"incoming directory rename",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFolderRenamed> event(incoming<CEventFolderRenamed>("S", "D", "/docs/", "sub"));
             event->setNewFileName(QStringLiteral("renamed"));
             event->getGlobalFileIDs() << QStringLiteral("G");
             return api.renameDirectory(event.event);
         }},
        {"incoming directory trash",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFolderDeleted> event(incoming<CEventFolderDeleted>("D", "R", "/", "docs"));
             event->setDeleteTimeStamp(kTime);
             return api.trashDirectory(event.event);
         }},
        {"incoming untrash",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFileUndeleted> event(incoming<CEventFileUndeleted>("O", "B", "/bin/", "old.txt", 6));
             event->setTargetParentFileId(QStringLiteral("D"));
             event->setNewName(QStringLiteral("back.txt"));
             return api.untrashFile(event.event);
         }},
        {"incoming recovery",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFileRecoveredFromTrash> event(
                 incoming<CEventFileRecoveredFromTrash>("O", "B", "/bin/", "old.txt", 6));
             event->getGlobalFileIDs() << QStringLiteral("B");
             return api.recoverFile(event.event);
         }},
        {"final deletion",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventFileDeletedFinally> event(incoming<CEventFileDeletedFinally>("F", "D", "/docs/", "a.txt", 6));
             event->getGlobalVersionIDs() << QStringLiteral("V10");
             QStringList serverDeletes;
             return api.deleteFileFinally(event.event, serverDeletes);
         }},
        {"version deletion",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             THeld<CEventVersionDeleted> event(incoming<CEventVersionDeleted>("V11", "S", "/docs/sub/", "b.txt", 6));
             return api.deleteVersionFinally(event.event);
         }},
        {"local make current",
         [](CDBFileSystemAPI& api, QList<AEvent*>&) {
             QByteArray fingerprint;
             quint32 last = 0;
             quint32 id = 0;
             return api.createFileVersionMakeCurrent(1, 3, 10, "DEV", kTime, 10, true, {}, kTime, fingerprint, last,
                                                     id);
         }},
    };
}
} // namespace

// Every change of the file tree takes effect whole or not at all: the n-th
// statement of each operation fails in turn, and each time not one row of
// any table has changed and no event is handed out.
class tst_CDBFileSystemAPIAllOrNothing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        registerSpace(QStringLiteral("/home/u/space"));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void everyStatementFailing_data()
    {
        QTest::addColumn<int>("index");
        const QList<TCase> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all.at(i).name) << i;
    }

    void everyStatementFailing()
    {
        QFETCH(int, index);
        const TCase operation = cases().at(index);
        CDBConnection observer(QStringLiteral("observer"), QString());
        CMessageCapture capture;
        int failures = 0;
        for (int n = 1; n < 400; ++n) {
            QVERIFY(m_Database.clearTables() && m_Database.runSql(treeSql()));
            const QString before = allRows(observer);
            CDBFileSystemAPI api(QStringLiteral("fs_test"));
            QList<AEvent*> events;
            api.getConnection().failStatement(n);
            bool result = false;
            CException* failure = nullptr;
            try {
                result = operation.operation(api, events);
            } catch (CException* thrown) {
                failure = thrown;
            }
            const bool injected = api.getConnection().failedByInjection();
            api.getConnection().failStatement(0);
            if (failure) {
                QVERIFY2(injected, failure->what());
                delete failure;
                ++failures;
                QVERIFY(events.isEmpty());
                QVERIFY(!api.getConnection().isInTransaction());
                QVERIFY2(allRows(observer) == before, qPrintable(QStringLiteral("statement %1").arg(n)));
                continue;
            }
            release(events);
            if (injected)
                continue; // a check whose failure the operation may pass over
            QVERIFY2(result, "the operation reports no success");
            QVERIFY2(allRows(observer) != before, "the operation changed nothing");
            QVERIFY(failures > 0);
            return;
        }
        QFAIL("the operation never completed");
    }

    // A real lock held by another connection: the outgoing event cannot be
    // stored after the rows were changed, and the rows are back as they were.
    void lockedEventTable_data()
    {
        QTest::addColumn<int>("index");
        const QList<TCase> all = cases();
        for (int i = 0; i < all.size(); ++i) {
            if (QByteArray(all.at(i).name).startsWith("local") && !QByteArray(all.at(i).name).contains("version")
                && !QByteArray(all.at(i).name).contains("current"))
                QTest::newRow(all.at(i).name) << i;
        }
    }

    void lockedEventTable()
    {
        QFETCH(int, index);
        const TCase operation = cases().at(index);
        QVERIFY(m_Database.clearTables() && m_Database.runSql(treeSql()));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        CDBConnection other(QStringLiteral("other"), QString());
        {
            CDBScopedQuery timeout(api.getConnection());
            QVERIFY(timeout.query().exec("SET SESSION lock_wait_timeout = 1"));
            QVERIFY(timeout.query().exec("SET SESSION innodb_lock_wait_timeout = 1"));
        }
        {
            CDBScopedQuery lock(other);
            QVERIFY(lock.query().exec("LOCK TABLES tbl_eventout WRITE"));
        }
        QList<AEvent*> events;
        CMessageCapture capture;
        auto* failure = caught<Exceptions::CDataBaseTransactionError>([&] { operation.operation(api, events); });
        {
            CDBScopedQuery unlock(other);
            QVERIFY(unlock.query().exec("UNLOCK TABLES"));
        }
        QVERIFY(failure);
        delete failure;
        QVERIFY(events.isEmpty());
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(allRows(observer), before);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBFileSystemAPIAllOrNothing)
#include "tst_CDBFileSystemAPIAllOrNothing.moc"
