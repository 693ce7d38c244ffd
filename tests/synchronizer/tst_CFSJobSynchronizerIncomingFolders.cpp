// Folders that other members create, rename, move or move and rename, as the
// disk and the database of this device end up: the real database server, a
// temporary space, and names at and beyond the path-length rule.

#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CSyncRecorder.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CPathOperations.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"

#include <sys/stat.h>

namespace
{
constexpr const char* kThisDevice = "DEV0002";
const QDateTime kCreated = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC);
// The longest name another member may give, and one no disk takes.
const QString kLongestName = QString(254, QLatin1Char('n'));
const QString kTooLongName = QString(256, QLatin1Char('n'));

template <class TEvent>
TEvent* incoming(const QString& globalID, const QString& path, const QString& name, quint8 creatorType = 3,
                 const QString& device = QLatin1String(CSyncTestEvents::kMemberDevice))
{
    auto* event = new TEvent();
    event->setSpaceID(1);
    event->setGlobalSpaceID(QStringLiteral("G1"));
    event->setFileId(globalID);
    event->setCreatorType(creatorType);
    event->setCreatorDeviceId(device);
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    info->setFileTimeStamp(kCreated);
    event->setFileInfo(info);
    return event;
}

// With a time, the file is the copy of the version recorded at that time;
// without one it was written just now, as an edit is.
void touch(const QString& path, const QByteArray& content, const QDateTime& modified = QDateTime())
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Written out first: the close would stamp the time of its own write.
    QVERIFY(file.flush());
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}
} // namespace

class tst_CFSJobSynchronizerIncomingFolders : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;
    std::unique_ptr<CSyncRecorder> m_Recorder;

    QString root() const { return m_Fixture.rootOf(1); }

    bool sql(const QString& statement) { return m_Fixture.database().runSql(statement); }

    quint32 number(const QString& query) { return m_Fixture.query(query).toUInt(); }

    // A folder row (on disk unless told otherwise; flags 3 is a trashed one).
    quint32 folder(const QString& path, const QString& name, const QString& globalID, bool onDisk = true,
                   int flags = 1, int nameConfirmed = 0)
    {
        sql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags, "
                           "NameConfirmed, CurrentVersionInFSID) VALUES (1, '%1', '%2', '%3', '%4', %5, %6, %7, %8)")
                .arg(QLatin1String(CSyncTestEvents::kMemberDevice), name, path, globalID)
                .arg(double(kCreated.toMSecsSinceEpoch()), 0, 'f', 0)
                .arg(flags)
                .arg(nameConfirmed)
                .arg(onDisk ? QStringLiteral("4294967295") : QStringLiteral("NULL")));
        if (onDisk)
            QDir().mkpath(root() + path.mid(1) + name);
        return number(QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE GlobalID = '%1'").arg(globalID));
    }

    // A file row with one version; on disk with its content, or not on disk
    // at all. archived: the version's content is in the local archive.
    quint32 file(const QString& path, const QString& name, const QString& globalID, const QByteArray& content,
                 bool onDisk, bool archived = false)
    {
        sql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags, "
                           "NameConfirmed) VALUES (1, '%1', '%2', '%3', '%4', %5, 0, 0)")
                .arg(QLatin1String(CSyncTestEvents::kMemberDevice), name, path, globalID)
                .arg(double(kCreated.toMSecsSinceEpoch()), 0, 'f', 0));
        const quint32 id = number(QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE GlobalID = '%1'").arg(globalID));
        sql(QStringLiteral("INSERT INTO kl2.tbl_version (SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created, "
                           "Fingerprint) VALUES (1, %1, 'V%2', 1, %3, %4, %5, 'fp')")
                .arg(id)
                .arg(globalID)
                .arg(archived ? 8 : 0)
                .arg(content.size())
                .arg(double(kCreated.toMSecsSinceEpoch()), 0, 'f', 0));
        const quint32 version =
            number(QStringLiteral("SELECT ID FROM kl2.tbl_version WHERE GlobalID = 'V%1'").arg(globalID));
        sql(QStringLiteral("UPDATE kl2.tbl_file SET CurrentVersionID = %1, CurrentVersionInFSID = %2 WHERE ID = %3")
                .arg(version)
                .arg(onDisk ? QString::number(version) : QStringLiteral("NULL"))
                .arg(id));
        if (onDisk)
            touch(root() + path.mid(1) + name, content, kCreated);
        return id;
    }

    // "Path|Name|Flags|NameConfirmed|on disk (D: folder mark, V: a version, -: not)" of every row but the root.
    QStringList rows()
    {
        QString out;
        m_Fixture.database().runSql(
            QStringLiteral("SELECT CONCAT(Path, '|', Name, '|', Flags, '|', NameConfirmed, '|', "
                           "IF(CurrentVersionInFSID IS NULL, '-', IF(CurrentVersionInFSID = 4294967295, 'D', 'V'))) "
                           "FROM kl2.tbl_file WHERE SpaceID = 1 AND GlobalID <> 'ROOT1'"),
            &out);
        QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines) {
            line = line.trimmed();
            line.replace(kTooLongName, QStringLiteral("<256>"));
            line.replace(kLongestName, QStringLiteral("<254>"));
        }
        lines.sort();
        return lines;
    }

    // The space's entries below its root, folders with a trailing "/", long
    // names by their length; the exchange folders left out.
    QStringList tree() const
    {
        QStringList entries;
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QString relative = it.filePath().mid(root().size());
            if (relative.startsWith(QLatin1String(".korvalune")))
                continue;
            relative.replace(kTooLongName, QStringLiteral("<256>"));
            relative.replace(kLongestName, QStringLiteral("<254>"));
            entries << relative + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
        }
        entries.sort();
        return entries;
    }

    quint64 inode(const QString& relative) const
    {
        struct stat info;
        if (::stat(QFile::encodeName(root() + relative).constData(), &info) != 0)
            return 0;
        return info.st_ino;
    }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    QStringList history() const { return m_Recorder->entries(QStringLiteral("history:")); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError()));
        CGlobalData::instance()->setGlobalDeviceID(QLatin1String(kThisDevice));
    }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
        m_Recorder = std::make_unique<CSyncRecorder>();
        m_Recorder->attach(m_Queue.get(), m_Job.get());
        QVERIFY(sql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Name, Path, GlobalID, Flags, "
                                   "CurrentVersionInFSID) VALUES (1, '/', '', 'ROOT1', 1, 4294967295);"
                                   "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, '%1');")
                        .arg(QLatin1String(kThisDevice))));
        QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgIn"));
        QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgOut"));
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        m_Recorder.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    // ---- creation ----------------------------------------------------------------------------

    void createFolder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<quint8>("creatorType");
        QTest::addColumn<QString>("parentID");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("history");
        QTest::addColumn<int>("rowStatus");

        // The sender's path does not count: the folder goes below the parent as this device knows it.
        QTest::newRow("known parent, renamed here") << "parent" << quint8(3) << "P" << "/old name/" << "new" << true
                                                    << QStringList{"p/", "p/new/"}
                                                    << QStringList{"/|p|1|0|D", "/p/|new|1|0|D"} << 1 << -1;
        QTest::newRow("parent without row is made first") << "" << quint8(3) << "PX" << "/px/" << "new" << true
                                                          << QStringList{"px/", "px/new/"}
                                                          << QStringList{"/|px|1|0|D", "/px/|new|1|0|D"} << 2 << -1;
        QTest::newRow("grandparent missing too") << "" << quint8(3) << "PX" << "/gx/px/" << "new" << false
                                                 << QStringList{} << QStringList{} << 0 << -1;
        // The database takes names up to 254 bytes from other members.
        QTest::newRow("name at the limit") << "parent" << quint8(3) << "P" << "/p/" << kLongestName << true
                                           << QStringList{"p/", "p/<254>/"}
                                           << QStringList{"/p/|<254>|1|0|D", "/|p|1|0|D"} << 1 << -1;
        QTest::newRow("name beyond the limit: refused") << "parent" << quint8(3) << "P" << "/p/" << kTooLongName
                                                        << false << QStringList{"p/"} << QStringList{"/|p|1|0|D"}
                                                        << 1 << 7;
        QTest::newRow("parent in the trash: recorded only") << "trashed parent" << quint8(3) << "P" << "/p/" << "new"
                                                            << true << QStringList{}
                                                            << QStringList{"/p/|new|3|0|-", "/|p|3|0|-"} << 1 << -1;
        QTest::newRow("user's folder without parent row") << "" << quint8(6) << "PX" << "/px/" << "new" << false
                                                          << QStringList{} << QStringList{} << 0 << -1;
    }

    void createFolder()
    {
        QFETCH(QString, setup);
        QFETCH(quint8, creatorType);
        QFETCH(QString, parentID);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, rows);
        QFETCH(int, history);
        QFETCH(int, rowStatus);
        quint32 parentLocalID = 0;
        if (setup == QLatin1String("parent"))
            parentLocalID = folder(QStringLiteral("/"), QStringLiteral("p"), QStringLiteral("P"));
        else if (setup == QLatin1String("trashed parent"))
            parentLocalID = folder(QStringLiteral("/"), QStringLiteral("p"), QStringLiteral("P"), false, 3);

        auto* event = incoming<CEventFolderCreated>(QStringLiteral("NEW"), path, name, creatorType,
                                                    creatorType == 6 ? QLatin1String(kThisDevice)
                                                                     : QLatin1String(CSyncTestEvents::kMemberDevice));
        event->setParentId(parentID);
        event->setParentLocalID(creatorType == 6 ? parentLocalID + 1000 : 0);
        const quint32 rowID = m_Fixture.storeRow(event);
        QCOMPARE(m_Job->processCreateDirectoryEvent(event), result);

        QCOMPARE(this->tree(), sorted(tree));
        QCOMPARE(this->rows(), sorted(rows));
        QCOMPARE(m_Fixture.rowStatus(rowID), rowStatus);
        QCOMPARE(this->history().size(), history);
        if (result && tree.contains(QStringLiteral("p/new/"))) {
            QCOMPARE(quint64(number(QStringLiteral("SELECT FSID FROM kl2.tbl_file WHERE GlobalID = 'NEW'"))),
                     inode(QStringLiteral("p/new")));
        }
        // Nothing is left half made in the exchange folder.
        QVERIFY(QDir(root() + QStringLiteral(".korvalune/.xchgIn")).isEmpty());
    }

    void sameFolderTwice()
    {
        folder(QStringLiteral("/"), QStringLiteral("p"), QStringLiteral("P"));
        for (int round = 0; round < 2; ++round) {
            auto* event = incoming<CEventFolderCreated>(QStringLiteral("NEW"), QStringLiteral("/p/"),
                                                        QStringLiteral("new"));
            event->setParentId(QStringLiteral("P"));
            m_Fixture.storeRow(event);
            QVERIFY(m_Job->processCreateDirectoryEvent(event));
        }
        QCOMPARE(tree(), sorted(QStringList{"p/", "p/new/"}));
        // The counter never goes below 0.
        QCOMPARE(rows(), sorted(QStringList{"/|p|1|0|D", "/p/|new|1|0|D"}));
        QCOMPARE(history().size(), 2);
    }

    void failedCreationOnDiskIsNotRecorded()
    {
        // A plain file stands where the parent folder belongs.
        folder(QStringLiteral("/"), QStringLiteral("p"), QStringLiteral("P"), false);
        sql(QStringLiteral("UPDATE kl2.tbl_file SET CurrentVersionInFSID = 4294967295 WHERE GlobalID = 'P'"));
        touch(root() + QStringLiteral("p"), "in the way");
        auto* event = incoming<CEventFolderCreated>(QStringLiteral("NEW"), QStringLiteral("/p/"),
                                                    QStringLiteral("new"));
        event->setParentId(QStringLiteral("P"));
        const quint32 rowID = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processCreateDirectoryEvent(event));
        QCOMPARE(rows(), sorted(QStringList{"/|p|1|0|D"}));
        QCOMPARE(tree(), sorted(QStringList{"p"}));
        // Not lost: skipped (or, where the preferences say so, delayed) for
        // a later attempt, with the reason.
        QCOMPARE(m_Fixture.rowStatus(rowID), 7);
        QCOMPARE(m_Recorder->entries(QStringLiteral("skipped:")),
                 QStringList{QStringLiteral("skipped:1:%1:8:10").arg(rowID)});
    }

    void usersFolderIsMadeBelowItsParentAndPublished()
    {
        const quint32 parentID = folder(QStringLiteral("/"), QStringLiteral("p"), QStringLiteral("P"));
        auto* event = incoming<CEventFolderCreated>(QStringLiteral("NEW"), QStringLiteral("/sender/"),
                                                    QStringLiteral("new"), 6, QLatin1String(kThisDevice));
        event->setParentLocalID(parentID);
        const quint32 rowID = m_Fixture.storeRow(event);
        QVERIFY(m_Job->processGuiCreateDirectoryEvent(event));
        QCOMPARE(tree(), sorted(QStringList{"p/", "p/new/"}));
        QCOMPARE(rows(), sorted(QStringList{"/|p|1|0|D", "/p/|new|1|0|D"}));
        QCOMPARE(m_Fixture.rowStatus(rowID), -1);
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Recorder->entries(QStringLiteral("newEvent:")).size(), 1);
        QVERIFY(m_Recorder->entries(QStringLiteral("newEvent:")).at(0).startsWith(QLatin1String("newEvent:8:3:")));
        QVERIFY(history().isEmpty());
    }

    // ---- rename ------------------------------------------------------------------------------

    void renameFolder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("rowStatus");
        QTest::addColumn<int>("skipCode"); // -1: not skipped

        const QString member = QLatin1String(CSyncTestEvents::kMemberDevice);
        QTest::newRow("plain") << "a with file" << "b" << member << true << QStringList{"b/", "b/f.txt"}
                               << QStringList{"/b/|f.txt|0|0|V", "/|b|1|0|D"} << -1 << -1;
        QTest::newRow("letter case only") << "a with file" << "A" << member << true << QStringList{"A/", "A/f.txt"}
                                          << QStringList{"/A/|f.txt|0|0|V", "/|A|1|0|D"} << -1 << -1;
        QTest::newRow("normalisation form only")
            << QStringLiteral("caf\u00e9 with file") << QStringLiteral("cafe\u0301") << member << true
            << QStringList{QStringLiteral("cafe\u0301/"), QStringLiteral("cafe\u0301/f.txt")}
            << QStringList{QStringLiteral("/cafe\u0301/|f.txt|0|0|V"), QStringLiteral("/|cafe\u0301|1|0|D")} << -1
            << -1;
        QTest::newRow("echo of this device's rename")
            << "b awaiting confirmation" << "b" << QString(kThisDevice) << true << QStringList{"b/"}
            << QStringList{"/|b|1|0|D"} << -1 << -1;
        QTest::newRow("trashed: database only") << "trashed a" << "b" << member << true << QStringList{}
                                                << QStringList{"/|b|3|0|-"} << -1 << -1;
        QTest::newRow("new name beyond the limit: refused") << "a with file" << kTooLongName << member << false
                                                           << QStringList{"a/", "a/f.txt"}
                                                           << QStringList{"/a/|f.txt|0|0|V", "/|a|1|0|D"} << 7 << 0;
        QTest::newRow("not on disk though it fits: stays waiting")
            << "a not on disk" << "b" << member << false << QStringList{} << QStringList{"/|a|1|0|-"} << 1 << -1;
        QTest::newRow("target taken on disk by a letter-case twin: skipped")
            << "a and unrecorded A with content" << "A" << member << false << QStringList{"A/", "A/x", "a/"}
            << QStringList{"/|a|1|0|D"} << 7 << 17;
        // The disk reports by exception that the folder could not be put aside.
        QTest::newRow("safe name taken on disk: skipped") << "a and a full ~" << "b" << member << false
                                                          << QStringList{"a/", "~/", "~/x"} << QStringList{"/|a|1|0|D"}
                                                          << 7 << 17;
    }

    void renameFolder()
    {
        QFETCH(QString, setup);
        QFETCH(QString, newName);
        QFETCH(QString, device);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, rows);
        QFETCH(int, rowStatus);
        QFETCH(int, skipCode);
        QString name = QStringLiteral("a");
        if (setup.startsWith(QLatin1String("a with"))) {
            folder(QStringLiteral("/"), name, QStringLiteral("A"));
            file(QStringLiteral("/a/"), QStringLiteral("f.txt"), QStringLiteral("F"), "content", true);
        } else if (setup == QStringLiteral("caf\u00e9 with file")) {
            name = QStringLiteral("caf\u00e9");
            folder(QStringLiteral("/"), name, QStringLiteral("A"));
            file(QLatin1Char('/') + name + QLatin1Char('/'), QStringLiteral("f.txt"), QStringLiteral("F"), "content",
                 true);
        } else if (setup == QLatin1String("b awaiting confirmation")) {
            name = QStringLiteral("b");
            folder(QStringLiteral("/"), name, QStringLiteral("A"), true, 1, 1);
        } else if (setup == QLatin1String("trashed a")) {
            folder(QStringLiteral("/"), name, QStringLiteral("A"), false, 3);
        } else if (setup == QLatin1String("a not on disk")) {
            folder(QStringLiteral("/"), name, QStringLiteral("A"), false);
        } else if (setup == QLatin1String("a and unrecorded A with content")) {
            folder(QStringLiteral("/"), name, QStringLiteral("A"));
            QDir(root()).mkpath(QStringLiteral("A"));
            touch(root() + QStringLiteral("A/x"), "unrecorded");
        } else if (setup == QLatin1String("a and a full ~")) {
            folder(QStringLiteral("/"), name, QStringLiteral("A"));
            QDir(root()).mkpath(QStringLiteral("~"));
            touch(root() + QStringLiteral("~/x"), "unrecorded");
        }
        auto* event = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/sender/"), name, 3, device);
        event->setParentId(QStringLiteral("ROOT1"));
        event->setNewFileName(newName);
        const quint32 rowID = m_Fixture.storeRow(event);
        QSignalSpy refreshes(m_Job.get(), &CFSJobSynchronizer::refreshDBPathInfo);
        QSignalSpy collisions(m_Job.get(), &CFSJobSynchronizer::nameCollisionDetected);

        QCOMPARE(m_Job->processRenameDirectoryEvent(event), result);
        QCOMPARE(this->tree(), sorted(tree));
        QCOMPARE(this->rows(), sorted(rows));
        QCOMPARE(m_Fixture.rowStatus(rowID), rowStatus);
        // A history line for what was done, or for what was skipped.
        QCOMPARE(history().size(), result || rowStatus == 7 ? 1 : 0);
        if (result)
            QCOMPARE(refreshes.size(), 1);
        QCOMPARE(collisions.size(), 0);
        if (skipCode >= 0) {
            QCOMPARE(m_Recorder->entries(QStringLiteral("skipped:")),
                     QStringList{QStringLiteral("skipped:1:%1:10:%2").arg(rowID).arg(skipCode)});
        }
    }

    void renameBackPutsTheContentBack()
    {
        // A folder kept off the disk under a name too long for it, with a
        // sub-folder and two files below it; one file's content is in the
        // archive, the other's must be downloaded again.
        folder(QStringLiteral("/"), kTooLongName, QStringLiteral("A"), false);
        const QString inside = QStringLiteral("/") + kTooLongName + QStringLiteral("/");
        folder(inside, QStringLiteral("sub"), QStringLiteral("S"), false);
        file(inside, QStringLiteral("kept.txt"), QStringLiteral("K"), "archived", false, true);
        file(inside + QStringLiteral("sub/"), QStringLiteral("far.txt"), QStringLiteral("R"), "remote", false);
        QSignalSpy downloads(m_Job.get(), &CFSJobSynchronizer::doReDownloadBlob);

        auto* event = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/"), kTooLongName);
        event->setNewFileName(QStringLiteral("short"));
        const quint32 rowID = m_Fixture.storeRow(event);
        QVERIFY(m_Job->processRenameDirectoryEvent(event));

        QCOMPARE(tree(), sorted(QStringList{"short/", "short/kept.txt.korvalune", "short/sub/",
                                      "short/sub/far.txt.korvalune"}));
        QCOMPARE(rows(), sorted(QStringList{"/short/|kept.txt|0|0|-", "/short/|sub|1|0|D", "/short/sub/|far.txt|0|0|-",
                                      "/|short|1|0|D"}));
        QCOMPARE(m_Fixture.rowStatus(rowID), -1);
        QCOMPARE(QFileInfo(root() + QStringLiteral("short/kept.txt.korvalune")).size(), qint64(0));
        QCOMPARE(quint64(number(QStringLiteral("SELECT FSID FROM kl2.tbl_file WHERE GlobalID = 'S'"))),
                 inode(QStringLiteral("short/sub")));
        // The archived content waits behind the space's events; the other is asked for.
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin WHERE SpaceID = 1")), 1u);
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.at(0).at(2).toString(), QStringLiteral("far.txt"));
    }

    void usersRenameIsPublished()
    {
        folder(QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("A"));
        auto* event = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/"), QStringLiteral("a"), 6,
                                                    QLatin1String(kThisDevice));
        event->setNewFileName(QStringLiteral("b"));
        const quint32 rowID = m_Fixture.storeRow(event);
        QVERIFY(m_Job->processGuiRenameDirectoryEvent(event));
        QCOMPARE(tree(), QStringList{"b/"});
        QCOMPARE(rows(), QStringList{"/|b|1|1|D"});
        QCOMPARE(m_Fixture.rowStatus(rowID), -1);
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Recorder->entries(QStringLiteral("newEvent:")), QStringList{QStringLiteral("newEvent:10:3:") +
                                                                               QString::number(number(QStringLiteral(
                                                                                   "SELECT MAX(ID) FROM "
                                                                                   "kl2.tbl_eventout")))});
        QVERIFY(history().isEmpty());
    }

    void usersRenameFailingOnDiskIsDroppedAndShownAsItIs()
    {
        folder(QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("A"));
        QDir(root()).mkpath(QStringLiteral("A"));
        touch(root() + QStringLiteral("A/x"), "unrecorded");
        auto* event = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/"), QStringLiteral("a"), 6,
                                                    QLatin1String(kThisDevice));
        event->setNewFileName(QStringLiteral("A"));
        const quint32 rowID = m_Fixture.storeRow(event);
        QSignalSpy refreshes(m_Job.get(), &CFSJobSynchronizer::refreshDBPathInfo);
        QVERIFY(!m_Job->processGuiRenameDirectoryEvent(event));
        QCOMPARE(tree(), sorted(QStringList{"A/", "A/x", "a/"}));
        QCOMPARE(rows(), QStringList{"/|a|1|0|D"});
        // The user's action is not kept for a retry nor published; the views
        // are refreshed to show the folder as it stands.
        QCOMPARE(m_Fixture.rowStatus(rowID), -1);
        QCOMPARE(m_Fixture.outgoingRowCount(1), 0);
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(refreshes.at(0).at(1).toString(), QStringLiteral("/"));
        QVERIFY(m_Recorder->entries(QStringLiteral("skipped:")).isEmpty());
    }

    // Whichever statement fails, disk and database tell the same story: the
    // folder has its old name in both or its new name in both.
    void renameAgreesWhateverStatementFails()
    {
        bool failureLeft = true;
        for (int n = 1; failureLeft && n < 80; ++n) {
            QVERIFY(sql(QStringLiteral("DELETE FROM kl2.tbl_file WHERE GlobalID <> 'ROOT1'; "
                                       "DELETE FROM kl2.tbl_eventin;")));
            QDir(root() + QStringLiteral("a")).removeRecursively();
            QDir(root() + QStringLiteral("b")).removeRecursively();
            folder(QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("A"));
            file(QStringLiteral("/a/"), QStringLiteral("f.txt"), QStringLiteral("F"), "content", true);
            auto* event = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/"),
                                                        QStringLiteral("a"));
            event->setParentId(QStringLiteral("ROOT1"));
            event->setNewFileName(QStringLiteral("b"));
            m_Fixture.storeRow(event);
            CDBConnection& connection = m_Job->getDBFileSystemAPI()->getConnection();
            connection.failStatement(n);
            try {
                m_Job->processRenameDirectoryEvent(event);
            } catch (CException* exception) {
                delete exception;
            }
            failureLeft = connection.failedByInjection();
            connection.failStatement(0);
            const QStringList names = rows();
            const QStringList entries = tree();
            if (entries.contains(QStringLiteral("b/"))) {
                QVERIFY2(names.contains(QStringLiteral("/|b|1|0|D")), qPrintable(QString::number(n)));
                QCOMPARE(entries, sorted(QStringList{"b/", "b/f.txt"}));
            } else {
                QVERIFY2(names.contains(QStringLiteral("/|a|1|0|D")), qPrintable(QString::number(n)));
                QCOMPARE(entries, sorted(QStringList{"a/", "a/f.txt"}));
            }
            QCOMPARE(AEvent::liveCount(), 0);
        }
        QVERIFY(!failureLeft);
    }

    // ---- move and move-and-rename -------------------------------------------------------------

    void moveFolder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("newName"); // empty: a plain move
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("rowStatus");

        // The sender's target path ("/sender/") does not count: the folder goes below the local target.
        QTest::newRow("plain") << "" << "B" << "" << true << QStringList{"b/", "b/x/", "b/x/f.txt", "c/"}
                               << QStringList{"/b/x/|f.txt|0|0|V", "/b/|x|1|0|D", "/|b|1|0|D", "/|c|1|0|D"} << -1;
        QTest::newRow("with a new name") << "" << "B" << "y" << true << QStringList{"b/", "b/y/", "b/y/f.txt", "c/"}
                                         << QStringList{"/b/y/|f.txt|0|0|V", "/b/|y|1|0|D", "/|b|1|0|D",
                                                        "/|c|1|0|D"}
                                         << -1;
        QTest::newRow("already there") << "" << "C" << "" << true << QStringList{"b/", "c/", "c/x/", "c/x/f.txt"}
                                       << QStringList{"/c/x/|f.txt|0|0|V", "/c/|x|1|0|D", "/|b|1|0|D", "/|c|1|0|D"}
                                       << -1;
        QTest::newRow("into its own subfolder: refused") << "" << "X" << "" << false
                                                         << QStringList{"b/", "c/", "c/x/", "c/x/f.txt"}
                                                         << QStringList{"/c/x/|f.txt|0|0|V", "/c/|x|1|0|D",
                                                                        "/|b|1|0|D", "/|c|1|0|D"}
                                                         << 7;
        QTest::newRow("into a trashed folder: off the disk, in the trash")
            << "trashed b" << "B" << "" << true << QStringList{"c/"}
            << QStringList{"/b/x/|f.txt|2|0|-", "/b/|x|3|0|-", "/|b|3|0|-", "/|c|1|0|D"} << -1;
        // What exists only here stays on disk, no longer recorded, while the
        // rows follow the members into the trash.
        QTest::newRow("into a trashed folder with unrecorded work: in the trash, the work kept")
            << "trashed b, unrecorded file" << "B" << "" << true << QStringList{"c/", "c/x/", "c/x/mine"}
            << QStringList{"/b/x/|f.txt|2|0|-", "/b/|x|3|0|-", "/|b|3|0|-", "/|c|1|0|D"} << -1;
        QTest::newRow("into a trashed folder over an edit of the same size: in the trash, the edit kept")
            << "trashed b, edited file" << "B" << "" << true << QStringList{"c/", "c/x/", "c/x/f.txt"}
            << QStringList{"/b/x/|f.txt|2|0|-", "/b/|x|3|0|-", "/|b|3|0|-", "/|c|1|0|D"} << -1;
        // Trashed here only because it crossed a deletion: the sender has it
        // live, so it comes back with what went into the trash with it;
        // g.txt, deleted before on its own, stays in the trash.
        QTest::newRow("trashed here, into a live folder: back on disk")
            << "trashed x" << "B" << "" << true << QStringList{"b/", "b/x/", "b/x/f.txt.korvalune", "c/"}
            << QStringList{"/b/x/|f.txt|0|0|-", "/b/x/|g.txt|2|0|-", "/b/|x|1|0|D", "/|b|1|0|D", "/|c|1|0|D"}
            << -1;
        QTest::newRow("below a folder off the disk: off the disk too")
            << "long b" << "B" << "" << true << QStringList{"c/"}
            << QStringList{"/<256>/x/|f.txt|0|0|-", "/<256>/|x|1|0|-", "/|<256>|1|0|-", "/|c|1|0|D"} << -1;
        QTest::newRow("below a folder off the disk, unrecorded work: dropped")
            << "long b, unrecorded file" << "B" << "" << false << QStringList{"c/", "c/x/", "c/x/f.txt", "c/x/mine"}
            << QStringList{"/c/x/|f.txt|0|0|V", "/c/|x|1|0|D", "/|<256>|1|0|-", "/|c|1|0|D"} << -1;
        QTest::newRow("no such target") << "" << "NOPE" << "" << false << QStringList{"b/", "c/", "c/x/", "c/x/f.txt"}
                                        << QStringList{"/c/x/|f.txt|0|0|V", "/c/|x|1|0|D", "/|b|1|0|D", "/|c|1|0|D"}
                                        << -1;
    }

    void moveFolder()
    {
        QFETCH(QString, setup);
        QFETCH(QString, target);
        QFETCH(QString, newName);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, rows);
        QFETCH(int, rowStatus);
        if (setup.startsWith(QLatin1String("trashed b")))
            folder(QStringLiteral("/"), QStringLiteral("b"), QStringLiteral("B"), false, 3);
        else if (setup.startsWith(QLatin1String("long b")))
            folder(QStringLiteral("/"), kTooLongName, QStringLiteral("B"), false);
        else
            folder(QStringLiteral("/"), QStringLiteral("b"), QStringLiteral("B"));
        folder(QStringLiteral("/"), QStringLiteral("c"), QStringLiteral("C"));
        folder(QStringLiteral("/c/"), QStringLiteral("x"), QStringLiteral("X"));
        file(QStringLiteral("/c/x/"), QStringLiteral("f.txt"), QStringLiteral("F"), "content", true);
        if (setup.endsWith(QLatin1String("unrecorded file")))
            touch(root() + QStringLiteral("c/x/mine"), "only here");
        if (setup.endsWith(QLatin1String("edited file")))
            touch(root() + QStringLiteral("c/x/f.txt"), "CONTENT");
        if (setup == QLatin1String("trashed x")) {
            file(QStringLiteral("/c/x/"), QStringLiteral("g.txt"), QStringLiteral("G"), "old", false);
            QVERIFY(sql(QStringLiteral(
                "UPDATE kl2.tbl_file SET Flags = Flags | 2, TrashTime = 5000, CurrentVersionInFSID = NULL "
                "WHERE GlobalID IN ('X', 'F'); UPDATE kl2.tbl_file SET Flags = 2, TrashTime = 4000 "
                "WHERE GlobalID = 'G'")));
            QVERIFY(QDir(root() + QStringLiteral("c/x")).removeRecursively());
        }

        CEventFolderMoved* event = nullptr;
        if (newName.isEmpty()) {
            event = incoming<CEventFolderMoved>(QStringLiteral("X"), QStringLiteral("/c/"), QStringLiteral("x"));
        } else {
            auto* both = incoming<CEventFolderMovedAndRenamed>(QStringLiteral("X"), QStringLiteral("/c/"),
                                                               QStringLiteral("x"));
            both->setNewName(newName);
            event = both;
        }
        event->setParentId(QStringLiteral("C"));
        event->setTargetParentFileId(target);
        event->setNewPath(QStringLiteral("/sender/"));
        event->addGlobalFileIDs(QStringList{QStringLiteral("F"), QStringLiteral("G")});
        const quint32 rowID = m_Fixture.storeRow(event);
        const bool applied = newName.isEmpty()
                                 ? m_Job->processMoveDirectoryEvent(event)
                                 : m_Job->processMoveAndRenameDirectoryEvent(
                                       static_cast<CEventFolderMovedAndRenamed*>(event));
        QCOMPARE(applied, result);
        QCOMPARE(this->tree(), sorted(tree));
        QCOMPARE(this->rows(), sorted(rows));
        QCOMPARE(m_Fixture.rowStatus(rowID), rowStatus);
        if (rowStatus == 7)
            QCOMPARE(m_Recorder->entries(QStringLiteral("skipped:")).size(), 1);
    }

    void moveOntoTakenNameBecomesMoveAndRename()
    {
        folder(QStringLiteral("/"), QStringLiteral("b"), QStringLiteral("B"));
        folder(QStringLiteral("/b/"), QStringLiteral("x"), QStringLiteral("BX"));
        folder(QStringLiteral("/"), QStringLiteral("c"), QStringLiteral("C"));
        folder(QStringLiteral("/c/"), QStringLiteral("x"), QStringLiteral("X"));
        file(QStringLiteral("/c/x/"), QStringLiteral("f.txt"), QStringLiteral("F"), "content", true);
        auto* event = incoming<CEventFolderMoved>(QStringLiteral("X"), QStringLiteral("/c/"), QStringLiteral("x"));
        event->setParentId(QStringLiteral("C"));
        event->setTargetParentFileId(QStringLiteral("B"));
        const quint32 rowID = m_Fixture.storeRow(event);

        // The move itself is not what was applied.
        QVERIFY(!m_Job->processMoveDirectoryEvent(event));
        // The local folder's name is confirmed, so the incoming one yields.
        const QString clashName = QStringLiteral("x(member1-240301102030)");
        QCOMPARE(tree(), sorted(QStringList{"b/", "b/x/", "b/" + clashName + "/", "b/" + clashName + "/f.txt", "c/"}));
        QCOMPARE(rows(), sorted(QStringList{"/b/" + clashName + "/|f.txt|0|0|V", "/b/|x|1|0|D", "/b/|" + clashName +
                                          "|1|0|D",
                                      "/|b|1|0|D", "/|c|1|0|D"}));
        // One row held both events; the move-and-rename settled it.
        QCOMPARE(m_Fixture.rowStatus(rowID), -1);
        QCOMPARE(history(), QStringList{QStringLiteral("history:12:")});
    }

    void usersMoveOntoTakenNameIsPublishedAsMoveAndRename()
    {
        folder(QStringLiteral("/"), QStringLiteral("b"), QStringLiteral("B"));
        folder(QStringLiteral("/b/"), QStringLiteral("x"), QStringLiteral("BX"), true, 1, 1);
        folder(QStringLiteral("/"), QStringLiteral("c"), QStringLiteral("C"));
        folder(QStringLiteral("/c/"), QStringLiteral("x"), QStringLiteral("X"));
        auto* event = incoming<CEventFolderMoved>(QStringLiteral("X"), QStringLiteral("/c/"), QStringLiteral("x"), 6,
                                                  QLatin1String(kThisDevice));
        event->setParentId(QStringLiteral("C"));
        event->setTargetParentFileId(QStringLiteral("B"));
        const quint32 rowID = m_Fixture.storeRow(event);

        // The move is not published; the move-and-rename that replaced it is.
        QVERIFY(!m_Job->processGuiMoveDirectoryEvent(event));
        // The user's own folder takes the new name, even where the local one
        // still waits for its confirmation.
        const QString clashName = QStringLiteral("x(member1-240301102030)");
        QCOMPARE(tree(), sorted(QStringList{"b/", "b/x/", "b/" + clashName + "/", "c/"}));
        QCOMPARE(rows(), sorted(QStringList{"/b/|x|1|1|D", "/b/|" + clashName + "|1|1|D", "/|b|1|0|D", "/|c|1|0|D"}));
        QCOMPARE(m_Fixture.rowStatus(rowID), -1);
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Recorder->entries(QStringLiteral("newEvent:")).size(), 1);
        QVERIFY(m_Recorder->entries(QStringLiteral("newEvent:")).at(0).startsWith(QLatin1String("newEvent:12:3:")));
    }
    // ---- the meta folder ---------------------------------------------------------------------

    void memberNeverTakesTheMetaFolderName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("senderPath");
        QTest::newRow("folder made at the root") << "create" << "/";
        // The sender's path does not count for a creation: the parent row
        // puts it at the root all the same.
        QTest::newRow("folder made below the root by its parent") << "create" << "/elsewhere/";
        QTest::newRow("root folder renamed to it") << "rename" << "/";
        QTest::newRow("folder moved to the root under it") << "move" << "/";
    }

    void memberNeverTakesTheMetaFolderName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, senderPath);
        const QString meta = QStringLiteral(".korvalune");
        touch(root() + QStringLiteral(".korvalune/.xchgIn/inflight"), "content in flight");
        AEvent* event = nullptr;
        if (kind == QLatin1String("create")) {
            auto* created = incoming<CEventFolderCreated>(QStringLiteral("NEW"), senderPath, meta);
            created->setParentId(QStringLiteral("ROOT1"));
            event = created;
        } else if (kind == QLatin1String("rename")) {
            folder(QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("A"));
            auto* renamed = incoming<CEventFolderRenamed>(QStringLiteral("A"), senderPath, QStringLiteral("a"));
            renamed->setParentId(QStringLiteral("ROOT1"));
            renamed->setNewFileName(meta);
            event = renamed;
        } else {
            folder(QStringLiteral("/"), QStringLiteral("c"), QStringLiteral("C"));
            folder(QStringLiteral("/c/"), meta, QStringLiteral("X"));
            auto* moved = incoming<CEventFolderMoved>(QStringLiteral("X"), QStringLiteral("/c/"), meta);
            moved->setParentId(QStringLiteral("C"));
            moved->setTargetParentFileId(QStringLiteral("ROOT1"));
            event = moved;
        }
        const QStringList rowsBefore = rows();
        m_Fixture.storeRow(event);

        bool applied = true;
        if (kind == QLatin1String("create"))
            applied = m_Job->processCreateDirectoryEvent(static_cast<CEventFolderCreated*>(event));
        else if (kind == QLatin1String("rename"))
            applied = m_Job->processRenameDirectoryEvent(static_cast<CEventFolderRenamed*>(event));
        else
            applied = m_Job->processMoveDirectoryEvent(static_cast<CEventFolderMoved*>(event));

        QVERIFY(!applied);
        QCOMPARE(rows(), rowsBefore);
        // The meta folder keeps its name and what is in flight there; no
        // renamed copy of it appears at the root.
        QFile inflight(root() + QStringLiteral(".korvalune/.xchgIn/inflight"));
        QVERIFY(inflight.open(QIODevice::ReadOnly));
        QCOMPARE(inflight.readAll(), QByteArray("content in flight"));
        const QStringList rootEntries =
            QDir(root()).entryList(QStringList{QStringLiteral(".korvalune*")},
                                   QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(rootEntries, QStringList{meta});
    }
    // ---- folders linked in from outside the space --------------------------------------------

    void nothingIsWrittenThroughALinkOutOfTheSpace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder made in the linked folder") << "create";
        QTest::newRow("folder renamed in the linked folder") << "rename";
        QTest::newRow("folder moved into the linked folder") << "move";
    }

    void nothingIsWrittenThroughALinkOutOfTheSpace()
    {
        QFETCH(QString, kind);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(QDir(outside.path()).mkpath(QStringLiteral("a")));
        folder(QStringLiteral("/"), QStringLiteral("docs"), QStringLiteral("D"), false);
        sql(QStringLiteral("UPDATE kl2.tbl_file SET CurrentVersionInFSID = 4294967295 WHERE GlobalID = 'D'"));
        QVERIFY(QFile::link(outside.path(), root() + QStringLiteral("docs")));
        AEvent* event = nullptr;
        if (kind == QLatin1String("create")) {
            auto* created = incoming<CEventFolderCreated>(QStringLiteral("NEW"), QStringLiteral("/docs/"),
                                                          QStringLiteral("new"));
            created->setParentId(QStringLiteral("D"));
            event = created;
        } else if (kind == QLatin1String("rename")) {
            folder(QStringLiteral("/docs/"), QStringLiteral("a"), QStringLiteral("A"));
            auto* renamed = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/docs/"),
                                                          QStringLiteral("a"));
            renamed->setParentId(QStringLiteral("D"));
            renamed->setNewFileName(QStringLiteral("b"));
            event = renamed;
        } else {
            folder(QStringLiteral("/"), QStringLiteral("x"), QStringLiteral("X"));
            auto* moved = incoming<CEventFolderMoved>(QStringLiteral("X"), QStringLiteral("/"), QStringLiteral("x"));
            moved->setParentId(QStringLiteral("ROOT1"));
            moved->setTargetParentFileId(QStringLiteral("D"));
            event = moved;
        }
        m_Fixture.storeRow(event);

        bool applied = true;
        if (kind == QLatin1String("create"))
            applied = m_Job->processCreateDirectoryEvent(static_cast<CEventFolderCreated*>(event));
        else if (kind == QLatin1String("rename"))
            applied = m_Job->processRenameDirectoryEvent(static_cast<CEventFolderRenamed*>(event));
        else
            applied = m_Job->processMoveDirectoryEvent(static_cast<CEventFolderMoved*>(event));

        QVERIFY(!applied);
        // The folder outside keeps exactly what it had.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a")});
        if (kind == QLatin1String("move"))
            QVERIFY(QFileInfo(root() + QStringLiteral("x")).isDir());
    }
    // A user action is applied before its outgoing event is stored: while the
    // store fails the event is kept, and it goes out first once storing works.
    void usersActionWaitsForItsOutgoingEventToBeStored()
    {
        folder(QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("A"));
        const quint32 parentID = folder(QStringLiteral("/"), QStringLiteral("p"), QStringLiteral("P"));
        auto* rename = incoming<CEventFolderRenamed>(QStringLiteral("A"), QStringLiteral("/"), QStringLiteral("a"), 6,
                                                     QLatin1String(kThisDevice));
        rename->setNewFileName(QStringLiteral("b"));
        m_Fixture.storeRow(rename);
        QVERIFY(sql(QStringLiteral("RENAME TABLE kl2.tbl_eventout TO kl2.tbl_eventout_away")));
        const bool published = m_Job->processGuiRenameDirectoryEvent(rename);
        QVERIFY(sql(QStringLiteral("RENAME TABLE kl2.tbl_eventout_away TO kl2.tbl_eventout")));
        QVERIFY(!published);
        QCOMPARE(tree(), sorted(QStringList{"b/", "p/"}));
        QCOMPARE(m_Fixture.outgoingRowCount(1), 0);
        QVERIFY(m_Recorder->entries(QStringLiteral("newEvent:")).isEmpty());

        auto* create = incoming<CEventFolderCreated>(QStringLiteral("NEW"), QStringLiteral("/p/"),
                                                     QStringLiteral("new"), 6, QLatin1String(kThisDevice));
        create->setParentLocalID(parentID);
        m_Fixture.storeRow(create);
        QVERIFY(m_Job->processGuiCreateDirectoryEvent(create));

        QCOMPARE(m_Fixture.outgoingRowCount(1), 2);
        const QStringList sent = m_Recorder->entries(QStringLiteral("newEvent:"));
        QCOMPARE(sent.size(), 2);
        // The rename was made first and goes out first.
        QVERIFY2(sent.at(0).startsWith(QLatin1String("newEvent:10:3:")), qPrintable(sent.join(' ')));
        QVERIFY2(sent.at(1).startsWith(QLatin1String("newEvent:8:3:")), qPrintable(sent.join(' ')));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerIncomingFolders)
#include "tst_CFSJobSynchronizerIncomingFolders.moc"
