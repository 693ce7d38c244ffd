#include <QtTest>

#include <QThread>

#include "CDBTestHelpers.h"
#include "CFileTreeFixture.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/CException.h"

using namespace FileTree;

namespace
{
const QDateTime kTime = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);

CEventFolderCreated* incomingFolder(const QString& path, const QString& name, const QString& globalID,
                                    const QString& parentGlobalID)
{
    auto* event = new CEventFolderCreated();
    event->setSpaceID(1);
    event->setFileId(globalID);
    event->setParentId(parentGlobalID);
    event->setCreatorDeviceId(QStringLiteral("OTHERDEVICE"));
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    info->setFileTimeStamp(kTime);
    event->setFileInfo(info);
    return event;
}

CEventFirstFileCreated* incomingFile(const QString& path, const QString& name, const QString& globalID,
                                     const QString& parentGlobalID)
{
    auto* event = new CEventFirstFileCreated();
    event->setSpaceID(1);
    event->setFileGlobalID(globalID);
    event->setFileId(globalID + QStringLiteral("-V1"));
    event->setParentId(parentGlobalID);
    event->setCreatorDeviceId(QStringLiteral("OTHERDEVICE"));
    event->setArchived(true);
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    info->setFileTimeStamp(kTime);
    info->setModificationTimeStamp(kTime);
    info->setFileSize(42);
    info->setArchiveSizeInBytes(50);
    info->setCompressed(false);
    event->setFileInfo(info);
    return event;
}

template <class TEvent>
struct TReleased
{
    TEvent* event;
    ~TReleased() { IGuardedEmit::releaseConnection(event); }
};
} // namespace

class tst_CDBFileSystemAPICreate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        registerSpace(QStringLiteral("/home/u/space"));
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables() && m_Database.runSql(rootSql())); }

    void existence_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind"); // 0 path, 1 directory, 2 file
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("failure");
        QTest::newRow("root") << "" << "/" << 1 << true << "";
        QTest::newRow("live file") << "/docs/" << "x" << 2 << true << "";
        QTest::newRow("file as directory") << "/docs/" << "x" << 1 << false
                                           << "Error: Directory /docs/x is a file. [fs_test]";
        QTest::newRow("directory as file") << "/" << "docs" << 2 << false
                                           << "Error: File /docs is a directory. [fs_test]";
        QTest::newRow("either kind") << "/" << "docs" << 0 << true << "";
        QTest::newRow("trashed is not found") << "/docs/" << "gone" << 2 << false << "";
        QTest::newRow("conflicted file is live") << "/docs/" << "c" << 2 << true << "";
        QTest::newRow("two live rows") << "/docs/" << "twice" << 0 << false << "Multiple entries found.";
    }

    void existence()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, found);
        QFETCH(QString, failure);
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, FSID, CurrentVersionInFSID) VALUES "
            "(2, 1, '/', 'docs', 1, 7, 4294967295), (3, 1, '/docs/', 'x', 0, 8, 11), (4, 1, '/docs/', 'gone', 2, 9, "
            "NULL), (5, 1, '/docs/', 'c', 4, 10, 12), (6, 1, '/docs/', 'twice', 0, 0, NULL), "
            "(7, 1, '/docs/', 'twice', 0, 0, NULL)")));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        quint32 id = 99;
        bool isDirectory = false;
        QString stored = QStringLiteral("stale");
        quint64 fsID = 5;
        quint32 inFS = 5;
        bool result = false;
        auto* thrown = caught<CException>([&] {
            switch (kind) {
            case 0:
                result = api.pathExistsEx(1, path, name, stored, fsID, id, isDirectory, inFS, false);
                break;
            case 1:
                result = api.directoryExistsEx(1, path, name, stored, fsID, id, inFS, true);
                break;
            default:
                result = api.fileExistsEx(1, path, name, stored, fsID, id, inFS, false);
            }
        });
        if (!failure.isEmpty()) {
            QVERIFY(thrown);
            const QString text = QString::fromLatin1(thrown->getSubException() && failure.contains("Multiple")
                                                         ? thrown->getSubException()
                                                         : thrown->getDetails());
            QVERIFY2(text.startsWith(failure), qPrintable(text));
            delete thrown;
            return;
        }
        QVERIFY(!thrown);
        QCOMPARE(result, found);
        if (!found) {
            // The extended forms reset their outputs, the plain ones keep them.
            QCOMPARE(stored, QString());
            QCOMPARE(id, 0u);
            quint32 kept = 77;
            QVERIFY(!api.fileExists(1, path, name, kept, false));
            QCOMPARE(kept, 77u);
            return;
        }
        QCOMPARE(stored, name);
        QVERIFY(id > 0);
    }

    void wrongKindFailureTexts()
    {
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (2, 1, '/', 'docs', 1)")));
        CDBFileSystemAPI api(QStringLiteral("MainThread_-1"));
        quint32 id = 0;
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.fileExists(1, "/", "docs", id, true); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()), QStringLiteral("Error: File /docs is a directory. [MainThread_-1]"));
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("The specified File is a Directory in Database"));
        QCOMPARE(failure->getPrimaryErrorCode(), -1);
        delete failure;
    }

    // Missing ancestors come first, root first, each stored as an outgoing
    // event whose bytes carry event id 0; the file's own event is unstored.
    void localFileWithMissingAncestors()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        QVERIFY(api.createFile(1, "/a/b/", "c.txt", 77, "DEVICE1", kTime, kTime.addSecs(60), 42, events, true));
        QCOMPARE(fileRows(m_Database, "ID > 1"),
                 QStringList({"/|a|1|1|-|4294967295", "/a/|b|1|1|-|4294967295",
                              QStringLiteral("/a/b/|c.txt|0|1|-|%1").arg(single(m_Database, "SELECT ID FROM kl2.tbl_version"))}));
        QCOMPARE(events.size(), 3);
        QVERIFY(dynamic_cast<CEventFolderCreated*>(events.at(0)));
        QVERIFY(dynamic_cast<CEventFolderCreated*>(events.at(1)));
        auto* fileEvent = dynamic_cast<CEventFirstFileCreated*>(events.at(2));
        QVERIFY(fileEvent);
        QCOMPARE(fileEvent->getEventID(), 0u);
        QCOMPARE(fileEvent->getGlobalSpaceID(), QStringLiteral("SPACE1"));
        QCOMPARE(fileEvent->getFileInfo()->getFilePath(), QStringLiteral("/a/b/"));
        QCOMPARE(fileEvent->getCreatorType(), quint8(2));
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_eventout WHERE EventStatus = 1"), QStringLiteral("2"));
        for (int i = 0; i < 2; ++i) {
            const quint32 eventID = events.at(i)->getEventID();
            QVERIFY(eventID > 0);
            QString hex;
            QVERIFY(m_Database.runSql(QStringLiteral("SELECT HEX(Event) FROM kl2.tbl_eventout WHERE ID = %1").arg(eventID), &hex));
            ISerializable* stored = ASerializeFactory().deserializeFromByteArray(QByteArray::fromHex(hex.trimmed().toLatin1()));
            auto* folder = dynamic_cast<CEventFolderCreated*>(stored);
            QVERIFY(folder);
            QCOMPARE(folder->getEventID(), 0u);
            QCOMPARE(folder->getFileInfo()->getFileName(), i == 0 ? QStringLiteral("a") : QStringLiteral("b"));
            ASerializeFactory::disposeObject(stored);
        }
        QCOMPARE(single(m_Database, "SELECT CONCAT(VersionNo, ',', Flags, ',', Size, ',', ArchiveSize) FROM kl2.tbl_version"),
                 QStringLiteral("-1,4,42,-1"));
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_file WHERE CurrentVersionID = CurrentVersionInFSID AND Name = 'c.txt'"),
                 QStringLiteral("1"));
        // A 64-bit time: no cut at 32-bit seconds.
        QCOMPARE(single(m_Database, "SELECT Created FROM kl2.tbl_version"),
                 QString::number(kTime.addSecs(60).toMSecsSinceEpoch()));
        release(events);
    }

    void localCreationFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details");
        QTest::newRow("file without force") << "" << true << false << "Error creating path /a/b/c.txt. [fs_test]"
                                            << "Path does not exist in Database";
        QTest::newRow("directory without force") << "" << false << false << "Error creating path /a/b/c. [fs_test]"
                                                 << "Path does not exist in Database";
        QTest::newRow("no root row") << "DELETE FROM kl2.tbl_file" << true << true
                                     << "Error: Space root for space with localID 1 does not exist. [fs_test]"
                                     << "Space Root does not exist in Database";
        QTest::newRow("file there")
            << "INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '/', 'a', 1), (1, '/a/', 'b', 1), "
               "(1, '/a/b/', 'c.txt', 0)"
            << true << true << "Error: File /a/b/c.txt already exists. [fs_test]" << "File already exists in Database";
        QTest::newRow("directory there")
            << "INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '/', 'a', 1), (1, '/a/', 'b', 1), "
               "(1, '/a/b/', 'c', 1)"
            << false << true << "Error: Directory /a/b/c already exists. [fs_test]" << "";
    }

    void localCreationFailures()
    {
        QFETCH(QString, setup);
        QFETCH(bool, file);
        QFETCH(bool, force);
        QFETCH(QString, message);
        QFETCH(QString, details);
        if (!setup.isEmpty())
            QVERIFY(m_Database.runSql(setup));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] {
            if (file)
                api.createFile(1, "/a/b/", "c.txt", 1, "D", kTime, kTime, 1, events, force);
            else
                api.createDirectory(1, "/a/b/", "c", 1, "D", kTime, events, force);
        });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()), message);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), details);
        delete failure;
        QVERIFY(events.isEmpty());
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(allRows(observer), before);
    }

    void eventsListMustBeEmpty()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events{new CEventFolderCreated()};
        auto* failure = caught<CException>([&] { api.createDirectory(1, "/", "x", 1, "D", kTime, events, true); });
        QVERIFY(failure);
        QVERIFY(QString::fromLatin1(failure->getDetails()).contains("events.isEmpty()"));
        delete failure;
        QCOMPARE(events.size(), 1);
        QVERIFY(!api.getConnection().isInTransaction());
        release(events);
        quint32 id = 0;
        failure = caught<CException>([&] { api.createFile(static_cast<const CEventFirstFileCreated*>(nullptr), id); });
        QVERIFY(failure);
        delete failure;
    }

    void incomingEntries()
    {
        QVERIFY(m_Database.runSql(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES (2, 1, '/', 'docs', 1, 'D'), "
            "(3, 1, '/', 'bin', 3, 'B'), (4, 1, '/docs/', 'old', 2, 'OLD')"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        CMessageCapture capture;
        // The database decides the place: the event's path is only logged.
        TReleased<CEventFirstFileCreated> moved{incomingFile("/elsewhere/", "f.txt", "F1", "D")};
        quint32 fileID = 0;
        QVERIFY(api.createFile(moved.event, fileID));
        QVERIFY(capture.contains(" ---- Attempt to create File ------------- "));
        QCOMPARE(fileRows(m_Database, QStringLiteral("ID = %1").arg(fileID)), QStringList({"/docs/|f.txt|0|0|-|-"}));
        QCOMPARE(single(m_Database, "SELECT CONCAT(VersionNo, ',', Flags, ',', Size, ',', ArchiveSize, ',', GlobalID, ',', "
                                    "ArchiveTime IS NOT NULL) FROM kl2.tbl_version"),
                 QStringLiteral("1,8,42,50,F1-V1,1"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CurrentVersionID = (SELECT ID FROM kl2.tbl_version) FROM "
                                                   "kl2.tbl_file WHERE ID = %1").arg(fileID)),
                 QStringLiteral("1"));

        // Into a trashed parent: trashed from the start, no place check.
        TReleased<CEventFirstFileCreated> trashedFile{incomingFile("/bin/", "t.txt", "F2", "B")};
        QVERIFY(api.createFile(trashedFile.event, fileID));
        QCOMPARE(fileRows(m_Database, QStringLiteral("ID = %1").arg(fileID)), QStringList({"/bin/|t.txt|2|0|T|-"}));
        TReleased<CEventFolderCreated> trashedDir{incomingFolder("/bin/", "d", "D2", "B")};
        quint32 dirID = 0;
        QVERIFY(api.createDirectory(trashedDir.event, dirID));
        QCOMPARE(fileRows(m_Database, QStringLiteral("ID = %1").arg(dirID)), QStringList({"/bin/|d|3|0|T|4294967295"}));

        // A known global id, even on a trashed row, is never inserted twice.
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        TReleased<CEventFirstFileCreated> again{incomingFile("/docs/", "new.txt", "OLD", "D")};
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.createFile(again.event, fileID); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("File already exists in Database"));
        delete failure;
        TReleased<CEventFolderCreated> unknownParent{incomingFolder("/x/", "d", "D3", "NOPE")};
        failure = caught<Exceptions::CDBFileSystemException>([&] { api.createDirectory(unknownParent.event, dirID); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()), QStringLiteral("Error: Path /x/ does not exists. [fs_test]"));
        delete failure;
        TReleased<CEventFolderCreated> occupied{incomingFolder("/", "docs", "D4", "R")};
        auto* exists = caught<Exceptions::CDBDirectoryExists>([&] { api.createDirectory(occupied.event, dirID); });
        QVERIFY(exists);
        delete exists;
        QCOMPARE(allRows(observer), before);
    }

    // The global space id names the space; the event's local id is this machine's guess.
    void incomingDirectoryFindsItsSpaceByGlobalID()
    {
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES "
                                  "(2, 2, '', '/', 1, 'R2')"));
        CExternalSpaceController::TSpaceData other;
        other.globalID = QStringLiteral("SPACE2");
        CExternalSpaceController::instance()->setSpace(2, other);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        TReleased<CEventFolderCreated> event{incomingFolder("/", "d", "D9", "R2")};
        event.event->setGlobalSpaceID(QStringLiteral("space2"));
        quint32 dirID = 0;
        QVERIFY(api.createDirectory(event.event, dirID));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceID FROM kl2.tbl_file WHERE ID = %1").arg(dirID)),
                 QStringLiteral("2"));
        CExternalSpaceController::instance()->removeSpace(2);
    }

    // Names from another member must stay one entry of their directory.
    void hostileIncomingNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("climbing") << "../../etc";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("nul") << QString::fromLatin1("a\0b", 3);
        QTest::newRow("too long") << QString(255, 'n');
    }

    void hostileIncomingNames()
    {
        QFETCH(QString, name);
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        quint32 id = 0;
        TReleased<CEventFirstFileCreated> file{incomingFile("/", name, "H1", "R")};
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.createFile(file.event, id); });
        QVERIFY(failure);
        QVERIFY(QString::fromLatin1(failure->getDetails()).startsWith("Error creating path /"));
        delete failure;
        TReleased<CEventFolderCreated> folder{incomingFolder("/", name, "H2", "R")};
        failure = caught<Exceptions::CDBFileSystemException>([&] { api.createDirectory(folder.event, id); });
        QVERIFY(failure);
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

    // Two writers create one file at the same moment: one row stays, one of
    // them fails (with the duplicate rule, a lock conflict, or, when it came
    // second, "already exists"), never both succeed.
    void concurrentCreatesLeaveOneRow()
    {
        for (int round = 0; round < 8; ++round) {
            QVERIFY(m_Database.clearTables() && m_Database.runSql(rootSql()));
            QAtomicInt ready(0);
            QAtomicInt succeeded(0);
            QAtomicInt failedAsExpected(0);
            auto writer = [&](int index) {
                CDBFileSystemAPI api(QStringLiteral("writer_%1").arg(index));
                QList<AEvent*> events;
                try {
                    api.getConnection().beginTransaction();
                    ready.fetchAndAddOrdered(1);
                    while (ready.loadAcquire() < 2)
                        QThread::yieldCurrentThread();
                    api.createFile(1, "/", "same.txt", 5, "D", kTime, kTime, 1, events, true);
                    api.getConnection().commitTransaction();
                    succeeded.fetchAndAddOrdered(1);
                } catch (CException* failure) {
                    const bool duplicate = failure->getPrimaryErrorCode() == 30 && failure->getSecondaryErrorCode() == 301;
                    const bool expected = duplicate || dynamic_cast<Exceptions::CDataBaseTransactionError*>(failure)
                                          || QString::fromLatin1(failure->getDetails()).contains("already exists");
                    if (expected)
                        failedAsExpected.fetchAndAddOrdered(1);
                    else
                        qWarning() << failure->what();
                    delete failure;
                    if (api.getConnection().isInTransaction())
                        api.getConnection().rollbackTransaction();
                }
                release(events);
            };
            QThread* first = QThread::create(writer, 1);
            QThread* second = QThread::create(writer, 2);
            first->start();
            second->start();
            QVERIFY(first->wait(60000) && second->wait(60000));
            delete first;
            delete second;
            QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'same.txt'"), QStringLiteral("1"));
            QCOMPARE(succeeded.loadAcquire(), 1);
            QCOMPARE(failedAsExpected.loadAcquire(), 1);
        }
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBFileSystemAPICreate)
#include "tst_CDBFileSystemAPICreate.moc"
