// Name clashes at a target name (which side takes the conflict name, on disk
// and in the database, and that a failed database rename leaves the disk as
// it was) and folders made again for rows whose folder is missing on disk.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "fsapi/CPathOperations.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"

#include <sys/stat.h>

namespace
{
const QDateTime kCreated = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC);
const QDateTime kIncoming = QDateTime(QDate(2025, 6, 2), QTime(8, 0, 0), Qt::UTC);

void touch(const QString& path, const QByteArray& content = "local")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

class tst_CFSJobSynchronizerFolders : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;

    // A live row in the root folder of space 1 made by the member's device.
    bool insertRow(const QString& name, int flags, int nameConfirmed, const QString& globalID)
    {
        return m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags, "
                           "NameConfirmed) VALUES (1, '%1', '%2', '/', '%3', %4, %5, %6)")
                .arg(QLatin1String(CSyncTestEvents::kMemberDevice), name, globalID)
                .arg(double(kCreated.toMSecsSinceEpoch()), 0, 'f', 0)
                .arg(flags)
                .arg(nameConfirmed));
    }

    QStringList rootEntries() const
    {
        QStringList names = QDir(m_Fixture.rootOf(1)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QString rowNames()
    {
        QString out;
        m_Fixture.database().runSql(
            QStringLiteral("SELECT GROUP_CONCAT(Name ORDER BY Name SEPARATOR '|') FROM kl2.tbl_file WHERE SpaceID = 1 "
                           "AND Path = '/'"),
            &out);
        return out.trimmed();
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (SpaceID, Name, Path, GlobalID, Flags) VALUES (1, '/', '', 'ROOT1', 1)")));
        QDir(m_Fixture.rootOf(1)).mkpath(QStringLiteral(".korvalune/.xchgIn"));
        QDir(m_Fixture.rootOf(1)).mkpath(QStringLiteral(".korvalune/.xchgOut"));
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void nameClash_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<int>("nameConfirmed");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("renameIncoming");
        // who: "none", "incoming" (the name argument changes) or "local"
        QTest::addColumn<QString>("who");
        QTest::newRow("name free") << false << 0 << false << false << "none";
        QTest::newRow("confirmed entry: incoming yields") << true << 0 << true << false << "incoming";
        QTest::newRow("entry awaiting confirmation: local yields") << true << 1 << true << false << "local";
        QTest::newRow("entry awaiting confirmation, incoming told to yield") << true << 1 << true << true
                                                                             << "incoming";
        QTest::newRow("entry not on disk: only its row yields") << true << 1 << false << false << "local";
        QTest::newRow("unrecorded item on disk: it yields") << false << 0 << true << false << "local";
        QTest::newRow("unrecorded item on disk, incoming told to yield") << false << 0 << true << true
                                                                         << "incoming";
    }

    void nameClash()
    {
        QFETCH(bool, withRow);
        QFETCH(int, nameConfirmed);
        QFETCH(bool, onDisk);
        QFETCH(bool, renameIncoming);
        QFETCH(QString, who);
        if (withRow)
            QVERIFY(insertRow(QStringLiteral("a.txt"), 0, nameConfirmed, QStringLiteral("FA")));
        if (onDisk)
            touch(m_Fixture.rootOf(1) + QStringLiteral("a.txt"));
        const QStringList before = rootEntries();
        QSignalSpy collisions(m_Job.get(), &CFSJobSynchronizer::nameCollisionDetected);

        QString name = QStringLiteral("a.txt");
        bool clash = false;
        QVERIFY(m_Job->checkAndHandleNameClash(1, m_Fixture.rootOf(1), QLatin1String(CSyncTestEvents::kMemberDevice),
                                               kIncoming, QStringLiteral("/"), name, clash, renameIncoming));

        QCOMPARE(clash, who != QLatin1String("none"));
        QCOMPARE(collisions.size(), who == QLatin1String("none") ? 0 : 1);
        if (who == QLatin1String("none") || who == QLatin1String("incoming")) {
            QCOMPARE(rootEntries(), before);
            if (who == QLatin1String("incoming")) {
                QVERIFY2(name.startsWith(QStringLiteral("a.txt(")), qPrintable(name));
                QVERIFY(name != QStringLiteral("a.txt"));
            } else {
                QCOMPARE(name, QStringLiteral("a.txt"));
            }
            if (withRow)
                QCOMPARE(rowNames(), QStringLiteral("a.txt"));
            return;
        }
        // The local item took a conflict name; the incoming one keeps its own.
        QCOMPARE(name, QStringLiteral("a.txt"));
        // The entry's own creator and its own creation time.
        const QString expected = withRow ? QStringLiteral("a.txt(member1-240301102030)") : QString();
        if (withRow) {
            QCOMPARE(rowNames(), expected);
            QCOMPARE(rootEntries().contains(expected), onDisk);
            QVERIFY(!rootEntries().contains(QStringLiteral("a.txt")));
        } else {
            QVERIFY(!rootEntries().contains(QStringLiteral("a.txt")));
            QCOMPARE(rootEntries().size(), before.size());
        }
    }

    // Conflict names: the base name, then in parentheses the owner's user
    // name, a hyphen and the time in UTC, then the extension.
    void conflictName_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The incoming change's creator and the time the caller gives.
        QTest::newRow("incoming yields: two-letter base") << "incoming" << "ab.txt" << "ab(member1-250602080000).txt";
        QTest::newRow("incoming yields: one-letter base, not split") << "incoming" << "a.txt"
                                                                    << "a.txt(member1-250602080000)";
        QTest::newRow("incoming yields: split at the first dot") << "incoming" << "report.final.doc"
                                                                << "report(member1-250602080000).final.doc";
        QTest::newRow("incoming yields: leading dot, not split") << "incoming" << ".profile"
                                                                << ".profile(member1-250602080000)";
        QTest::newRow("incoming yields: no dot") << "incoming" << "notes" << "notes(member1-250602080000)";
        // The local entry's creator and its creation time.
        QTest::newRow("local entry yields") << "local" << "ab.txt" << "ab(member1-240301102030).txt";
        // This account's user name and the item's time on disk.
        QTest::newRow("unrecorded item yields") << "disk" << "ab.txt" << "ab(localuser-*).txt";
    }

    void conflictName()
    {
        QFETCH(QString, who);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString userBefore = CGlobalData::instance()->getUserName();
        CGlobalData::instance()->setUserName(QStringLiteral("localuser"));
        if (who != QLatin1String("disk"))
            QVERIFY(insertRow(name, 0, who == QLatin1String("local") ? 1 : 0, QStringLiteral("FA")));
        touch(m_Fixture.rootOf(1) + name);

        QString target = name;
        bool clash = false;
        const bool handled =
            m_Job->checkAndHandleNameClash(1, m_Fixture.rootOf(1), QLatin1String(CSyncTestEvents::kMemberDevice),
                                           kIncoming, QStringLiteral("/"), target, clash, who == QLatin1String("disk"));
        CGlobalData::instance()->setUserName(userBefore);
        QVERIFY(handled);
        QVERIFY(clash);
        QString got = target;
        if (who == QLatin1String("local")) {
            QCOMPARE(target, name);
            got = rowNames();
            QVERIFY(rootEntries().contains(got));
        }
        if (expected.contains(QLatin1Char('*'))) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(
                QRegularExpression::escape(expected).replace(QStringLiteral("\\*"), QStringLiteral("[0-9]{12}"))));
            QVERIFY2(pattern.match(got).hasMatch(), qPrintable(got));
        } else {
            QCOMPARE(got, expected);
        }
    }

    void failedRowRenameLeavesTheDiskAlone()
    {
        QVERIFY(insertRow(QStringLiteral("a.txt"), 0, 1, QStringLiteral("FA")));
        // The conflict name is taken in the database, so the row rename fails.
        const QString conflictName = QStringLiteral("a.txt(member1-240301102030)");
        QVERIFY(insertRow(conflictName, 0, 0, QStringLiteral("FB")));
        touch(m_Fixture.rootOf(1) + QStringLiteral("a.txt"));
        const QStringList before = rootEntries();
        QString name = QStringLiteral("a.txt");
        bool clash = false;
        bool thrown = false;
        try {
            m_Job->checkAndHandleNameClash(1, m_Fixture.rootOf(1), QLatin1String(CSyncTestEvents::kMemberDevice),
                                           kIncoming, QStringLiteral("/"), name, clash, false);
        } catch (CException* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(thrown);
        QCOMPARE(rootEntries(), before);
    }

    void missingFolderIsMadeAgain()
    {
        QVERIFY(insertRow(QStringLiteral("docs"), 1, 0, QStringLiteral("FD")));
        QString id;
        m_Fixture.database().runSql(QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE GlobalID = 'FD'"), &id);
        const quint32 fileID = id.trimmed().toUInt();
        const QString folder = m_Fixture.rootOf(1) + QStringLiteral("docs/");
        QVERIFY(m_Job->forceParentDirInFS(1, fileID, m_Fixture.rootOf(1), folder));
        QVERIFY(QFileInfo(folder).isDir());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QString fsid;
        m_Fixture.database().runSql(QStringLiteral("SELECT FSID FROM kl2.tbl_file WHERE ID = %1").arg(fileID), &fsid);
        QCOMPARE(fsid.trimmed().toULongLong(), quint64(info.st_ino));
        // Nothing is left in the exchange folder.
        QVERIFY(QDir(m_Fixture.rootOf(1) + QStringLiteral(".korvalune/.xchgIn"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    void somethingInTheWayIsNotReplaced()
    {
        QVERIFY(insertRow(QStringLiteral("docs"), 1, 0, QStringLiteral("FD")));
        QString id;
        m_Fixture.database().runSql(QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE GlobalID = 'FD'"), &id);
        touch(m_Fixture.rootOf(1) + QStringLiteral("docs"), "a file where the folder belongs");
        QVERIFY(!m_Job->forceParentDirInFS(1, id.trimmed().toUInt(), m_Fixture.rootOf(1),
                                           m_Fixture.rootOf(1) + QStringLiteral("docs")));
        QFile file(m_Fixture.rootOf(1) + QStringLiteral("docs"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a file where the folder belongs"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerFolders)
#include "tst_CFSJobSynchronizerFolders.moc"
