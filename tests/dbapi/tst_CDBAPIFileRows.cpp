#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBApiFileEntryInfo.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
CDBFileEntryInfo fileRecord(quint32 space, const QString& path, const QString& name, const QByteArray& globalID,
                            quint32 flags = 0)
{
    CDBFileEntryInfo entry;
    entry.m_SpaceID = space;
    entry.m_Path = path;
    entry.m_Name = name;
    entry.m_GlobalID = globalID;
    entry.m_CreatorID = QByteArray("DEVICE");
    entry.m_Created = 1500.0;
    entry.m_Flags = flags;
    return entry;
}
} // namespace

class tst_CDBAPIFileRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void insertedRowGetsTheServersID()
    {
        CDBAPI api(QStringLiteral("files"), QString());
        CDBFileEntryInfo entry = fileRecord(1, QStringLiteral("/"), QStringLiteral("a.txt"), "G1");
        entry.m_ID = 42u;
        quint32 id = 0;
        QVERIFY(api.insertFileEntry(entry, id));
        QVERIFY(id != 0 && id != 42);
        CDBFileEntryInfo read;
        QVERIFY(api.getFileEntryByLocalID(1, id, read));
        QCOMPARE(read.m_ID.toUInt(), id);
        QCOMPARE(read.m_Name.toString(), QStringLiteral("a.txt"));
        QCOMPARE(read.m_GlobalID.toByteArray(), QByteArray("G1"));
        QVERIFY(read.m_CurrentVersionInFSID.isNull());
        QCOMPARE(read.m_FSID.toULongLong(), 0ull);
        QVERIFY(!api.getFileEntryByLocalID(2, id, read)); // another space
        CDBFileEntryInfo byGlobal;
        QVERIFY(api.getFileEntryByGlobalID(1, "G1", byGlobal));
        QCOMPARE(byGlobal.m_ID.toUInt(), id);
    }

    void insertThatFailsGivesNoID()
    {
        CDBAPI api(QStringLiteral("files"), QString());
        quint32 id = 0;
        QVERIFY(api.insertFileEntry(fileRecord(1, QStringLiteral("/"), QStringLiteral("a"), "G1"), id));
        quint32 second = 77;
        CMessageCapture capture;
        auto* failure = [&]() -> Exceptions::CDBDuplicateEntryFound* {
            try {
                api.insertFileEntry(fileRecord(1, QStringLiteral("/"), QStringLiteral("b"), "G1"), second);
            } catch (Exceptions::CDBDuplicateEntryFound* exception) {
                return exception;
            }
            return nullptr;
        }();
        QVERIFY(failure);
        delete failure;
        QCOMPARE(second, 77u);
    }

    // Characters that are wildcards or escapes elsewhere and characters outside
    // the Basic Multilingual Plane are stored and found exactly.
    void namesAreStoredAndFoundExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sibling");
        QTest::newRow("underscore") << QStringLiteral("a_b") << QStringLiteral("aXb");
        QTest::newRow("percent") << QStringLiteral("a%b") << QStringLiteral("aXXb");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("ab");
        QTest::newRow("quote") << QStringLiteral("it's") << QStringLiteral("its");
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E.txt")
                                         << QString::fromUtf8("\xF0\x9F\x98\x81 \xF0\x9D\x84\x9E.txt");
        QTest::newRow("accent") << QString::fromUtf8("caf\xC3\xA9") << QStringLiteral("cafe");
        QTest::newRow("trailing blank") << QStringLiteral("name ") << QStringLiteral("name");
    }

    void namesAreStoredAndFoundExactly()
    {
        QFETCH(QString, name);
        QFETCH(QString, sibling);
        CDBAPI api(QStringLiteral("names"), QString());
        quint32 id = 0;
        quint32 siblingID = 0;
        QVERIFY(api.insertFileEntry(fileRecord(1, QStringLiteral("/") + name + QLatin1Char('/'), name, "G1"), id));
        QVERIFY(api.insertFileEntry(fileRecord(1, QStringLiteral("/") + sibling + QLatin1Char('/'), sibling, "G2"),
                                    siblingID));
        QString path;
        QString readName;
        bool folder = false;
        bool trashed = false;
        quint32 found = 0;
        QVERIFY(api.globalFileIDExistsEx(1, "G1", found, folder, trashed, path, readName, false));
        QCOMPARE(readName, name);
        QCOMPARE(path, QStringLiteral("/") + name + QLatin1Char('/'));
        QString byGlobal;
        QVERIFY(api.getFileNameByGlobalFileID(1, "G1", byGlobal));
        QCOMPARE(byGlobal, name);

        // Looked up by name, the entry and nothing else is found.
        QSqlQuery* query = api.getPreparedIsIdenticFileEntry();
        query->bindValue(QStringLiteral(":fSpaceID"), 1u);
        query->bindValue(QStringLiteral(":fPath"), QStringLiteral("/") + name + QLatin1Char('/'));
        query->bindValue(QStringLiteral(":fName"), name);
        QVERIFY(api.executeQuery(query));
        QCOMPARE(query->size(), 1);
        QVERIFY(query->next());
        QCOMPARE(query->value(2).toString(), name);
    }

    void namesDifferingInCaseAreOneName()
    {
        CDBAPI api(QStringLiteral("names"), QString());
        quint32 id = 0;
        QVERIFY(api.insertFileEntry(fileRecord(1, QStringLiteral("/"), QStringLiteral("Report.TXT"), "G1"), id));
        QSqlQuery* query = api.getPreparedGetEntriesByPathQuery();
        query->bindValue(QStringLiteral(":fSpaceID"), 1u);
        query->bindValue(QStringLiteral(":fPath"), QStringLiteral("/"));
        QVERIFY(api.executeQuery(query));
        QVERIFY(query->next());
        QSqlQuery* identic = api.getPreparedIsIdenticFileEntry();
        identic->bindValue(QStringLiteral(":fSpaceID"), 1u);
        identic->bindValue(QStringLiteral(":fPath"), QStringLiteral("/"));
        identic->bindValue(QStringLiteral(":fName"), QStringLiteral("report.txt"));
        QVERIFY(api.executeQuery(identic));
        QCOMPARE(identic->size(), 1);
    }

    void existenceChecks_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("conflicted");
        QTest::newRow("file") << 0u << false << false << false;
        QTest::newRow("folder") << 1u << true << false << false;
        QTest::newRow("trashed folder") << 3u << true << true << false;
        QTest::newRow("conflicted") << 4u << false << false << true;
        QTest::newRow("conflicted folder") << 5u << true << false << true;
        QTest::newRow("trashed conflicted") << 6u << false << true << true;
    }

    void existenceChecks()
    {
        QFETCH(quint32, flags);
        QFETCH(bool, folder);
        QFETCH(bool, trashed);
        QFETCH(bool, conflicted);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, "
                                                 "Flags, CurrentVersionID, CurrentVersionInFSID) VALUES "
                                                 "(5, 1, 'n', '/p/', 'G', %1, 7, 8)")
                                      .arg(flags)));
        CDBAPI api(QStringLiteral("exists"), QString());
        quint32 id = 0;
        bool isFolder = !folder;
        bool isTrashed = !trashed;
        QString path;
        QString name;
        quint32 current = 0;
        quint32 inFS = 0;
        QVERIFY(api.globalFileIDExistsEx(1, "G", id, isFolder, isTrashed, path, name, current, inFS, true));
        QCOMPARE(id, 5u);
        QCOMPARE(isFolder, folder);
        QCOMPARE(isTrashed, trashed);
        QCOMPARE(current, 7u);
        QCOMPARE(inFS, 8u);
        QCOMPARE(api.isFileConflicted(1, 5, false), conflicted);
        QCOMPARE(api.isFileConflicted(1, 5, true), conflicted);

        // Not found (another space): the flags and version IDs are reset, the rest is kept.
        id = 99;
        path = QStringLiteral("kept");
        isFolder = isTrashed = true;
        QVERIFY(!api.globalFileIDExistsEx(2, "G", id, isFolder, isTrashed, path, name, current, inFS, false));
        QCOMPARE(id, 99u);
        QCOMPARE(path, QStringLiteral("kept"));
        QVERIFY(!isFolder && !isTrashed);
        QCOMPARE(current, 0u);
        QCOMPARE(inFS, 0u);
        QVERIFY(!api.isFileConflicted(1, 6, false));
    }

    void doubledRowsAreReportedNotPicked()
    {
        // The schema keeps global IDs unique; an older data folder may not.
        QVERIFY(m_Database.runSql(QStringLiteral("ALTER TABLE kl2.tbl_file DROP INDEX IndFileSpaceIDGlobalID; "
                                                 "INSERT INTO kl2.tbl_file (SpaceID, Name, Path, GlobalID) VALUES "
                                                 "(1, 'a', '/', 'G'), (1, 'b', '/', 'G'), (1, '/', '', 'R1'), "
                                                 "(1, '/', '', 'R2')")));
        CDBAPI api(QStringLiteral("doubled"), QString());
        quint32 id = 0;
        bool folder = false;
        bool trashed = false;
        auto* failure = caught<Exceptions::CDBAPIException>([&] {
            api.globalFileIDExists(1, "G", id, folder, trashed, false);
        });
        QVERIFY(failure);
        QCOMPARE(failure->getPrimaryErrorCode(), 20);
        QCOMPARE(failure->getSecondaryErrorCode(), 203);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("Multiple entries found."));
        // "[owner<stamp>]\nQuery: <statement with placeholders>", never the bound values.
        const QString details = QString::fromLocal8Bit(failure->getDetails());
        QVERIFY2(details.startsWith(QStringLiteral("[") + api.getConnection().getConnectionName() +
                                    QStringLiteral("]\nQuery: SELECT ID , Flags")),
                 qPrintable(details));
        QVERIFY(details.contains(QStringLiteral(":fGlobalID")));
        QVERIFY(QString::fromLatin1(failure->getFunction()) == QLatin1String("globalFileIDExists"));
        delete failure;
        QByteArray root;
        failure = caught<Exceptions::CDBAPIException>([&] { api.getRootFileEntryInfo(1, id, root, true); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("No or multiple entries found."));
        delete failure;
        QVERIFY(m_Database.runSql(QStringLiteral("DELETE FROM kl2.tbl_file; ALTER TABLE kl2.tbl_file ADD UNIQUE KEY "
                                                 "IndFileSpaceIDGlobalID (SpaceID, GlobalID)")));
    }

    void singleRowReads()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, CreatorID, Created, CurrentVersionID, "
            "CurrentVersionInFSID, Flags) VALUES (1, 1, '/', '', 'ROOT', 'DEV', 1000, NULL, NULL, 1), "
            "(2, 1, 'a.txt', '/', 'FA', 'DEV', 1500, 11, NULL, 0);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, Flags, Size, Created) VALUES "
            "(11, 1, 2, 'VA', 0, 9, 2000)")));
        CDBAPI api(QStringLiteral("reads"), QString());
        quint32 root = 0;
        QByteArray rootGlobal;
        QVERIFY(api.getRootFileEntryInfo(1, root, rootGlobal, false));
        QCOMPARE(root, 1u);
        QCOMPARE(rootGlobal, QByteArray("ROOT"));

        QString path;
        QString name;
        QByteArray creator;
        QDateTime created;
        QByteArray global;
        quint32 current = 0;
        quint32 inFS = 5;
        QVERIFY(api.getFileEntryInfoByID(1, 2, path, name, creator, created, global, current, inFS, true));
        QCOMPARE(created, QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 500), Qt::UTC));
        QCOMPARE(global, QByteArray("FA"));
        QCOMPARE(current, 11u);
        QCOMPARE(inFS, 0u);
        auto* failure = caught<Exceptions::CDBAPIException>([&] {
            api.getFileEntryInfoByID(1, 99, path, name, creator, created, global, current, inFS, false);
        });
        QVERIFY(failure);
        delete failure;

        quint32 version = 0;
        QVERIFY(api.getCurrentVersionID(1, 2, version, true));
        QCOMPARE(version, 11u);
        QVERIFY(api.getCurrentVersionID(1, 1, version, false));
        QCOMPARE(version, 0u); // NULL reads as 0
        failure = caught<Exceptions::CDBAPIException>([&] { api.getCurrentVersionID(1, 99, version, false); });
        QVERIFY(failure);
        QCOMPARE(failure->getSecondaryErrorCode(), 203);
        delete failure;

        // No version in the file system: nothing is read, nothing changes.
        qint64 size = -5;
        QVERIFY(!api.getCurrentVersionInFSEntryInfo(1, 2, version, size, created, creator, global, global));
        QCOMPARE(size, -5);
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_file SET CurrentVersionInFSID = 11 WHERE ID = 2")));
        QByteArray fingerprint;
        QVERIFY(api.getCurrentVersionInFSEntryInfo(1, 2, version, size, created, creator, global, fingerprint));
        QCOMPARE(version, 11u);
        QCOMPARE(size, 9);
        QCOMPARE(global, QByteArray("VA"));

        QVERIFY(api.setFileGlobalID(2, "FA")); // the same value still counts one row
        QVERIFY(api.setFileGlobalID(2, "FB"));
        failure = caught<Exceptions::CDBAPIException>([&] { api.setFileGlobalID(99, "X"); });
        QVERIFY(failure);
        delete failure;
    }

    void directoryContentForTheSocketAPI()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID, GlobalID) VALUES (1, 'SPACE');"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, CreatorID, CurrentVersionID, "
            "CurrentVersionInFSID, Flags) VALUES "
            "(1, 1, 'c', '/d/', 'F1', 'DEV', 11, 11, 0), (2, 1, 'a', '/d/', 'F2', 'DEV', 12, 12, 4),"
            "(3, 1, 'b', '/d/', NULL, 'DEV', 13, 13, 0), (4, 1, 'e', '/d/', 'F4', 'DEV', 14, 14, 2),"
            "(5, 1, 'f', '/d/', 'F5', 'DEV', 15, NULL, 0), (6, 1, 'g', '/d/', 'F6', 'DEV', 16, 16, 1);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID) VALUES (11, 1, 1, 'V1'), (12, 1, 2, 'V2'),"
            "(13, 1, 3, 'V3'), (14, 1, 4, 'V4'), (15, 1, 5, 'V5'), (16, 1, 6, 'V6')")));
        CDBAPI api(QStringLiteral("socket"), QString());
        QList<CDBApiFileEntryInfo> entries;
        QVERIFY(api.getDirContentFilesByPath("SPACE", QStringLiteral("/d/"), entries));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).m_Name.toString(), QStringLiteral("a"));
        QCOMPARE(entries.at(1).m_Name.toString(), QStringLiteral("c"));
        QCOMPARE(entries.at(1).m_CurrentVersionGlobalID.toByteArray(), QByteArray("V1"));
        QCOMPARE(entries.at(1).m_GlobalSpaceID.toByteArray(), QByteArray("SPACE"));
        QVERIFY(api.getDirContentFilesByPath("SPACE", QStringLiteral("/none/"), entries));
        QCOMPARE(entries.size(), 2); // untouched
    }

    void lockingReadBlocksAnotherConnectionsChange()
    {
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID) VALUES (1, 1, 'a', '/', 'G')")));
        CDBAPI reader(QStringLiteral("reader"), QString());
        CDBAPI writer(QStringLiteral("writer"), QString());
        QSqlQuery timeout(writer.getConnection().getConnection());
        QVERIFY(timeout.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")));
        QVERIFY(reader.getConnection().beginTransaction());
        quint32 id = 0;
        bool folder = false;
        bool trashed = false;
        QVERIFY(reader.globalFileIDExists(1, "G", id, folder, trashed, true));
        CMessageCapture capture;
        auto blockedRename = [&]() -> bool {
            QSqlQuery* rename = writer.getPreparedRenameFileEntryByIDQuery();
            rename->bindValue(QStringLiteral(":fName_1"), QStringLiteral("b"));
            rename->bindValue(QStringLiteral(":fSpaceID"), 1u);
            rename->bindValue(QStringLiteral(":fID"), 1u);
            try {
                return writer.executeQuery(rename);
            } catch (Exceptions::CDataBaseTransactionError* exception) {
                delete exception;
                return false;
            }
        };
        QVERIFY(!blockedRename());
        QVERIFY(reader.getConnection().commitTransaction());
        QVERIFY(blockedRename());
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIFileRows)
#include "tst_CDBAPIFileRows.moc"
