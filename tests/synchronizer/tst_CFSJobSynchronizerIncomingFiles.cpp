// Other members' new files, contents and versions reproduced in a temporary
// space on the real database: a placeholder first and the content when its
// blob is here, new versions put in place or recorded beside a local
// version, an edit made here never written over (both contents kept, the
// conflict recorded), version meta values, versions that bring an older
// content back and versions that resolve a conflict.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBScopedQuery.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

#include <sys/stat.h>

namespace
{
const QDateTime kCreated = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
const QDateTime kOldTime = QDateTime(QDate(2024, 2, 1), QTime(8, 0, 0), Qt::UTC);
const QDateTime kNewTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
const QDateTime kLocalEditTime = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0), Qt::UTC);
const QByteArray kOldContent = QByteArray("the first content of a.txt\n").repeated(20);
const QByteArray kLocalEdit = QByteArray("edited here, never synced\n").repeated(33);
const QString kDevice = QLatin1String(CSyncTestEvents::kMemberDevice);

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->generate() & 0xff);
    return bytes;
}

QString msecs(const QDateTime& time)
{
    return QString::number(double(time.toMSecsSinceEpoch()), 'f', 0);
}

template <class TEvent>
TEvent* incoming(const QString& versionID, const QString& fileID, const QString& name, qint64 size,
                 const QDateTime& modified, bool archived, bool compressed)
{
    auto* event = new TEvent();
    auto* info = new CEventFileInfo();
    info->setFilePath(QStringLiteral("/"));
    info->setFileName(name);
    info->setFileSize(size);
    info->setFileTimeStamp(kCreated);
    info->setModificationTimeStamp(modified);
    info->setCompressed(compressed);
    event->setFileInfo(info);
    event->setSpaceID(1);
    event->setGlobalSpaceID(QStringLiteral("G1"));
    event->setCreatorDeviceId(kDevice);
    event->setFileId(versionID);
    event->setFileGlobalID(fileID);
    event->setParentId(QStringLiteral("ROOT1"));
    event->setArchived(archived);
    return event;
}
} // namespace

class tst_CFSJobSynchronizerIncomingFiles : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;
    QByteArray m_Key;
    QStringList m_History;
    QStringList m_Conflicts;
    int m_Published = 0;
    CBlobConverter m_Converter{CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                               CEncryptionSettings(), CBlobConverter::kStandardHashMode};

    QString root() const { return m_Fixture.rootOf(1); }
    // The end of a version's download, as the transfer side reports it.
    static CEventDownloadFinished* downloadFinished(const QString& versionID)
    {
        auto* finished = new CEventDownloadFinished();
        finished->setSpaceID(1);
        finished->setGlobalSpaceID(QStringLiteral("G1"));
        finished->setCreatorDeviceId(kDevice);
        finished->setVersionId(versionID);
        return finished;
    }

    QString blobPath(const QString& versionID) const
    {
        return CArchiveManager::getBlobPath(QStringLiteral("G1"), versionID, true, true) + versionID;
    }

    void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The blob of a version in the archive; compressed tells how to read it back.
    bool makeBlob(const QString& versionID, const QByteArray& content, bool& compressed, qint64& blobSize)
    {
        const QString source = m_Fixture.basePath() + QStringLiteral("/source_") + versionID;
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        file.close();
        QFile::remove(blobPath(versionID));
        QByteArray iv;
        const bool made = m_Converter.fileToBlob(source, blobPath(versionID), m_Key, iv, compressed, blobSize, true);
        QFile::remove(source);
        return made;
    }

    // The space's entries apart from its meta folder, with sizes.
    QStringList rootEntries() const
    {
        QStringList entries;
        for (const QFileInfo& entry : QDir(root()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                                 QDir::Name)) {
            if (entry.fileName() != QLatin1String(".korvalune"))
                entries << QStringLiteral("%1 %2").arg(entry.fileName()).arg(entry.size());
        }
        return entries;
    }

    // a.txt (file 10, global FA) with its first version V1 (101) recorded,
    // archived and on disk.
    void seedFileOnDisk(bool& compressed)
    {
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V1"), kOldContent, compressed, blobSize));
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags, "
                           "CurrentVersionID, CurrentVersionInFSID) VALUES "
                           "(10, 1, '%1', 'a.txt', '/', 'FA', %2, 0, 101, 101);"
                           "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, GlobalID, VersionNo, Flags, "
                           "Size, Created, Fingerprint) VALUES (101, 1, 10, '%1', 'V1', 1, %3, %4, %5, 'fp1');")
                .arg(kDevice, msecs(kCreated))
                .arg(compressed ? 12 : 8)
                .arg(kOldContent.size())
                .arg(msecs(kOldTime))));
        writeFile(root() + QStringLiteral("a.txt"), kOldContent, kOldTime);
    }

    quint32 versionRowID(const QString& globalID)
    {
        return m_Fixture.query(QStringLiteral("SELECT ID FROM kl2.tbl_version WHERE GlobalID = '%1'").arg(globalID)).toUInt();
    }

    quint64 inode(const QString& path)
    {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError()));
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("THISDEVICE"));
    }

    void init()
    {
        // Version ids repeat between the functions: a blob left by another
        // would read as content that arrived before its event.
        QVERIFY(QDir(CArchiveManager::getArchivPath(true, true) + QStringLiteral("G1")).removeRecursively());
        QVERIFY(m_Fixture.setUpSpaces({1}));
        QVERIFY(QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgIn")));
        QVERIFY(QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgOut")));
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags, CurrentVersionInFSID) VALUES "
            "(1, 1, '/', '', 'ROOT1', 1, 4294967295)")));
        if (m_Key.isEmpty()) {
            bool compressed = false;
            qint64 size = 0;
            QVERIFY(makeBlob(QStringLiteral("KEYPROBE"), "probe", compressed, size));
        }
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = root();
        data.spaceKey = m_Key;
        CExternalSpaceController::instance()->setSpace(1, data);
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
        m_History.clear();
        m_Conflicts.clear();
        m_Published = 0;
        connect(m_Job.get(), &CFSJobSynchronizer::newHistoryEvent, this, [this](AEvent* event) {
            QString entry = QString::number(event->getClassType());
            if (auto* error = dynamic_cast<CEventBlobError*>(event))
                entry += QLatin1Char(' ') + error->getErrorText();
            m_History << entry;
            IGuardedEmit::releaseConnection(event);
        });
        connect(m_Job.get(), &CFSJobSynchronizer::conflictDetected, this,
                [this](quint32, const QString& path, const QString& name) { m_Conflicts << path + name; });
        connect(m_Job.get(), &CFSJobSynchronizer::newEvent, this, [this](AEvent* event) {
            ++m_Published;
            IGuardedEmit::releaseConnection(event);
        });
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    // A new file is a placeholder until its content arrives; then the
    // content, byte for byte, takes the placeholder's place and is recorded.
    void newFileIsPlaceholderUntilItsContentArrives()
    {
        const QByteArray content = randomBytes(300 * 1024);
        auto* create = incoming<CEventFirstFileCreated>(QStringLiteral("V7"), QStringLiteral("F7"),
                                                        QStringLiteral("b.bin"), content.size(), kNewTime, false,
                                                        false);
        const quint32 row = m_Fixture.storeRow(create);
        QVERIFY(m_Job->processCreateFileEvent(create));
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("b.bin.korvalune 0")});
        QCOMPARE(QFileInfo(root() + QStringLiteral("b.bin.korvalune")).lastModified().toUTC(), kNewTime);
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(Path, Name, ',', IFNULL(CurrentVersionInFSID, 0)) FROM "
                                      "kl2.tbl_file WHERE GlobalID = 'F7'")),
                 QStringLiteral("/b.bin,0"));

        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V7"), content, compressed, blobSize));
        if (compressed)
            QVERIFY(m_Fixture.database().runSql(
                QStringLiteral("UPDATE kl2.tbl_version SET Flags = Flags | 4 WHERE GlobalID = 'V7'")));
        auto* finished = downloadFinished(QStringLiteral("V7"));
        const quint32 finishedRow = m_Fixture.storeRow(finished);
        QVERIFY(m_Job->processDownloadFinishedEvent(finished));
        const QString target = root() + QStringLiteral("b.bin");
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("b.bin %1").arg(content.size())});
        QVERIFY(readFile(target) == content);
        QCOMPARE(m_Fixture.rowStatus(finishedRow), -1);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(f.CurrentVersionInFSID = v.ID, ',', f.FSID, ',', v.ArchiveSize, "
                                      "',', v.Flags & 8) FROM kl2.tbl_file f JOIN kl2.tbl_version v ON v.FileID = f.ID "
                                      "WHERE f.GlobalID = 'F7'")),
                 QStringLiteral("1,%1,%2,8").arg(inode(target)).arg(blobSize));
        QCOMPARE(m_History, QStringList{QStringLiteral("59")});
    }

    // A database session lost under the synchronizer is no missing version
    // and no stranger's device: the end of the download stays for a later run
    // instead of being dropped or refused, and that run puts the content in
    // place. Made here, the first read after the loss is the version's;
    // from a member, it is the sender's membership.
    void lostDatabaseSessionKeepsTheDownloadEnd_data()
    {
        QTest::addColumn<bool>("madeHere");
        QTest::newRow("version read") << true;
        QTest::newRow("membership read") << false;
    }

    void lostDatabaseSessionKeepsTheDownloadEnd()
    {
        QFETCH(bool, madeHere);
        const quint8 creator = madeHere ? quint8(AEvent::eCreatorUserInterface) : quint8(3);
        const QByteArray content = randomBytes(4000);
        auto* create = incoming<CEventFirstFileCreated>(QStringLiteral("V9"), QStringLiteral("F9"),
                                                        QStringLiteral("d.bin"), content.size(), kNewTime, false,
                                                        false);
        m_Fixture.storeRow(create);
        QVERIFY(m_Job->processCreateFileEvent(create));
        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V9"), content, compressed, blobSize));
        if (compressed)
            QVERIFY(m_Fixture.database().runSql(
                QStringLiteral("UPDATE kl2.tbl_version SET Flags = Flags | 4 WHERE GlobalID = 'V9'")));
        // An unknown version's end prepares the reads on the session that is lost then.
        auto* unknown = downloadFinished(QStringLiteral("V404"));
        unknown->setCreatorType(creator);
        m_Fixture.storeRow(unknown);
        QVERIFY(!m_Job->processDownloadFinishedEvent(unknown));
        auto* finished = downloadFinished(QStringLiteral("V9"));
        finished->setCreatorType(creator);
        const quint32 row = m_Fixture.storeRow(finished);
        const int waiting = m_Fixture.rowStatus(row);
        QString session;
        {
            CDBScopedQuery scoped(m_Job->getDBFileSystemAPI()->getConnection());
            QVERIFY(scoped.query().exec(QStringLiteral("SELECT CONNECTION_ID()")) && scoped.query().next());
            session = scoped.query().value(0).toString();
        }
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("KILL CONNECTION %1").arg(session)));

        QVERIFY(!m_Job->processDownloadFinishedEvent(finished));
        // Neither gone nor skipped: waiting as it was.
        QCOMPARE(m_Fixture.rowStatus(row), waiting);
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("d.bin.korvalune 0")});

        auto* again = downloadFinished(QStringLiteral("V9"));
        again->setCreatorType(creator);
        again->setEventID(row);
        QVERIFY(m_Job->processDownloadFinishedEvent(again));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QVERIFY(readFile(root() + QStringLiteral("d.bin")) == content);
    }

    void archivedNewFileIsPutInPlaceAtOnce()
    {
        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V8"), kOldContent, compressed, blobSize));
        auto* create = incoming<CEventFirstFileCreated>(QStringLiteral("V8"), QStringLiteral("F8"),
                                                        QStringLiteral("c.txt"), kOldContent.size(), kNewTime, true,
                                                        compressed);
        m_Fixture.storeRow(create);
        QVERIFY(m_Job->processCreateFileEvent(create));
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("c.txt %1").arg(kOldContent.size())});
        QCOMPARE(readFile(root() + QStringLiteral("c.txt")), kOldContent);
        QCOMPARE(m_History, QStringList{QStringLiteral("59")});
    }

    // A download may end before the event that announced its version is
    // handled; that end finds no version and is gone. The content already in
    // the archive must still reach the disk, for a new file as for a new
    // version, instead of a placeholder or the old content for good.
    void contentThatCameBeforeItsEventReachesTheDisk_data()
    {
        QTest::addColumn<bool>("newFile");
        QTest::newRow("new file") << true;
        QTest::newRow("new version") << false;
    }

    void contentThatCameBeforeItsEventReachesTheDisk()
    {
        QFETCH(bool, newFile);
        bool compressed = false;
        if (!newFile)
            seedFileOnDisk(compressed);
        const QByteArray content = randomBytes(6000);
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V41"), content, compressed, blobSize));
        auto* finished = downloadFinished(QStringLiteral("V41"));
        const quint32 finishedRow = m_Fixture.storeRow(finished);
        QVERIFY(!m_Job->processDownloadFinishedEvent(finished));
        QCOMPARE(m_Fixture.rowStatus(finishedRow), -1);

        const QString name = newFile ? QStringLiteral("early.bin") : QStringLiteral("a.txt");
        if (newFile) {
            auto* create = incoming<CEventFirstFileCreated>(QStringLiteral("V41"), QStringLiteral("F41"), name,
                                                            content.size(), kNewTime, false, compressed);
            m_Fixture.storeRow(create);
            QVERIFY(m_Job->processCreateFileEvent(create));
        } else {
            auto* version = incoming<CEventVersionCreated>(QStringLiteral("V41"), QStringLiteral("FA"), name,
                                                           content.size(), kNewTime, false, compressed);
            version->setPrevVersionId(QStringLiteral("V1"));
            m_Fixture.storeRow(version);
            QVERIFY(m_Job->processCreateVersionEvent(version));
        }
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("%1 %2").arg(name).arg(content.size())});
        QVERIFY(readFile(root() + name) == content);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags & 8 FROM kl2.tbl_version WHERE GlobalID = 'V41'")),
                 QStringLiteral("8"));

        // The end of that download reported again changes nothing on disk.
        const auto placed = inode(root() + name);
        auto* again = downloadFinished(QStringLiteral("V41"));
        const quint32 againRow = m_Fixture.storeRow(again);
        QVERIFY(m_Job->processDownloadFinishedEvent(again));
        QCOMPARE(m_Fixture.rowStatus(againRow), -1);
        QCOMPARE(inode(root() + name), placed);
        QVERIFY(readFile(root() + name) == content);
    }

    // The same road through the queue and its worker thread: the creation
    // and then the arrival of its content, in the order they came.
    void creationAndContentThroughTheWorker()
    {
        const QByteArray content = randomBytes(20000);
        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V30"), content, compressed, blobSize));
        auto* create = incoming<CEventFirstFileCreated>(QStringLiteral("V30"), QStringLiteral("F30"),
                                                        QStringLiteral("w.txt"), content.size(), kNewTime, false,
                                                        compressed);
        m_Fixture.storeRow(create);
        auto* finished = downloadFinished(QStringLiteral("V30"));
        m_Fixture.storeRow(finished);
        CSynchronizer queue;
        queue.startUp();
        queue.onNewEvent(create);
        queue.onNewEvent(finished);
        QTRY_COMPARE_WITH_TIMEOUT(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.threadManagement().thread().isRunning(), 20000);
        QVERIFY(readFile(root() + QStringLiteral("w.txt")) == content);
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("w.txt %1").arg(content.size())});
        queue.shutDown();
    }

    // A placeholder is never left to block the file: one left by an earlier
    // attempt is taken as made, one made for a file the database refused is
    // removed again, and the same event applied later records the file.
    void placeholderNeverBlocksTheFile()
    {
        auto* create = incoming<CEventFirstFileCreated>(QStringLiteral("V9"), QStringLiteral("F9"),
                                                        QStringLiteral("d.txt"), 10, kNewTime, false, false);
        // A trashed entry elsewhere holds the file's global id: the insert fails.
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags) VALUES (90, 1, 'old', '/', 'F9', 2)")));
        m_Fixture.storeRow(create);
        std::unique_ptr<CEventFirstFileCreated> again(create->clone());
        QVERIFY(!m_Job->processCreateFileEvent(create));
        QCOMPARE(rootEntries(), QStringList());

        QVERIFY(m_Fixture.database().runSql(QStringLiteral("DELETE FROM kl2.tbl_file WHERE ID = 90")));
        writeFile(root() + QStringLiteral("d.txt.korvalune"), QByteArray(), kOldTime);
        CEventFirstFileCreated* replay = again.release();
        m_Fixture.storeRow(replay);
        QVERIFY(m_Job->processCreateFileEvent(replay));
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("d.txt.korvalune 0")});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE GlobalID = 'F9' AND Name = 'd.txt'")),
                 QStringLiteral("1"));
    }

    void newVersion_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("conflicts");
        QTest::newRow("next version") << QString() << "V1" << true << true << 0;
        // V3 already descends from V1: the new V2 is a parallel version.
        QTest::newRow("parallel version")
            << "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created) VALUES "
               "(103, 1, 10, 'V3', 2, 0, 5, 1000);"
               "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
               "(1, 10, 103, 101, 0);"
               "UPDATE kl2.tbl_file SET CurrentVersionID = 103 WHERE ID = 10"
            << "V1" << true << true << 1;
        // A local version not yet synced stays current: nothing on disk changes.
        QTest::newRow("local version not yet synced")
            << "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created) VALUES "
               "(104, 1, 10, 'VL', -2, 0, 5, 1000);"
               "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
               "(1, 10, 104, 101, 0);"
               "UPDATE kl2.tbl_file SET CurrentVersionID = 104 WHERE ID = 10"
            << "V1" << false << false << 1;
    }

    void newVersion()
    {
        QFETCH(QString, setup);
        QFETCH(QString, previous);
        QFETCH(bool, onDisk);
        QFETCH(bool, current);
        QFETCH(int, conflicts);
        bool compressed = false;
        seedFileOnDisk(compressed);
        if (!setup.isEmpty())
            QVERIFY(m_Fixture.database().runSql(setup));
        const QByteArray content = randomBytes(5000);
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V2"), content, compressed, blobSize));
        auto* version = incoming<CEventVersionCreated>(QStringLiteral("V2"), QStringLiteral("FA"),
                                                       QStringLiteral("a.txt"), content.size(), kNewTime, true,
                                                       compressed);
        version->setPrevVersionId(previous);
        const quint32 row = m_Fixture.storeRow(version);
        QVERIFY(m_Job->processCreateVersionEvent(version));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QVERIFY(readFile(root() + QStringLiteral("a.txt")) == (onDisk ? content : kOldContent));
        const quint32 v2 = versionRowID(QStringLiteral("V2"));
        QVERIFY(v2 != 0);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CurrentVersionID = %1 FROM kl2.tbl_file WHERE ID = 10").arg(v2)),
                 current ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CurrentVersionInFSID FROM kl2.tbl_file WHERE ID = 10")).toUInt(),
                 onDisk ? v2 : 101u);
        QCOMPARE(m_Conflicts.size(), conflicts);
        QCOMPARE(m_History.count(QStringLiteral("68 conflicted.")), conflicts);
        QVERIFY(QFile::exists(blobPath(QStringLiteral("V2"))));
    }

    // An edit made here since the last sync is never written over by an
    // incoming version, whether its content comes with the version or is
    // downloaded later: the edit stays on disk, the incoming version stays
    // in the archive as the current one, and the file is marked in conflict.
    void localEditSurvivesIncomingVersion_data()
    {
        QTest::addColumn<bool>("archivedWithVersion");
        QTest::newRow("content with the version") << true;
        QTest::newRow("content downloaded later") << false;
    }

    void localEditSurvivesIncomingVersion()
    {
        QFETCH(bool, archivedWithVersion);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = root();
        data.spaceKey = m_Key;
        data.downloadContent = 2; // only the current version's content is kept
        CExternalSpaceController::instance()->setSpace(1, data);
        bool compressed = false;
        seedFileOnDisk(compressed);
        writeFile(root() + QStringLiteral("a.txt"), kLocalEdit, kLocalEditTime);
        const QByteArray incomingContent = randomBytes(4000);
        qint64 blobSize = 0;
        if (archivedWithVersion)
            QVERIFY(makeBlob(QStringLiteral("V2"), incomingContent, compressed, blobSize));
        auto* version = incoming<CEventVersionCreated>(QStringLiteral("V2"), QStringLiteral("FA"),
                                                       QStringLiteral("a.txt"), incomingContent.size(), kNewTime,
                                                       archivedWithVersion, compressed);
        version->setPrevVersionId(QStringLiteral("V1"));
        m_Fixture.storeRow(version);
        QVERIFY(m_Job->processCreateVersionEvent(version));
        if (!archivedWithVersion) {
            QVERIFY(m_History.isEmpty());
            QVERIFY(makeBlob(QStringLiteral("V2"), incomingContent, compressed, blobSize));
            auto* finished = downloadFinished(QStringLiteral("V2"));
            m_Fixture.storeRow(finished);
            QVERIFY(m_Job->processDownloadFinishedEvent(finished));
        }
        QCOMPARE(readFile(root() + QStringLiteral("a.txt")), kLocalEdit);
        QCOMPARE(QFileInfo(root() + QStringLiteral("a.txt")).lastModified().toUTC(), kLocalEditTime);
        QVERIFY(QFile::exists(blobPath(QStringLiteral("V2"))));
        const quint32 v2 = versionRowID(QStringLiteral("V2"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(Flags & 4, ',', CurrentVersionID = %1, ',', "
                                      "CurrentVersionInFSID) FROM kl2.tbl_file WHERE ID = 10")
                           .arg(v2)),
                 QStringLiteral("4,1,101"));
        QCOMPARE(m_Conflicts, QStringList{QStringLiteral("/a.txt")});
        QCOMPARE(m_History.count(QStringLiteral("68 conflicted.")), 1);
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("a.txt %1").arg(kLocalEdit.size())});
    }

    // This device's own version read back gets its final number and leaves
    // the disk alone; a version of a file not known here becomes the file's
    // creation in the same row.
    void ownVersionReadBackGetsItsNumber()
    {
        bool compressed = false;
        seedFileOnDisk(compressed);
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created) VALUES "
            "(105, 1, 10, 'V5', -2, 0, 5, 1000);"
            "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES (1, 10, 105, 101, 0);"
            "UPDATE kl2.tbl_file SET CurrentVersionID = 105 WHERE ID = 10")));
        auto* version = incoming<CEventVersionCreated>(QStringLiteral("V5"), QStringLiteral("FA"),
                                                       QStringLiteral("a.txt"), 5, kNewTime, true, false);
        version->setPrevVersionId(QStringLiteral("V1"));
        m_Fixture.storeRow(version);
        QVERIFY(m_Job->processCreateVersionEvent(version));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT VersionNo FROM kl2.tbl_version WHERE ID = 105")), QStringLiteral("2"));
        QCOMPARE(readFile(root() + QStringLiteral("a.txt")), kOldContent);
    }

    void versionOfUnknownFileBecomesItsCreation()
    {
        auto* version = incoming<CEventVersionCreated>(QStringLiteral("V6"), QStringLiteral("F6"),
                                                       QStringLiteral("e.txt"), 5, kNewTime, false, false);
        const quint32 row = m_Fixture.storeRow(version);
        QVERIFY(m_Job->processCreateVersionEvent(version));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("e.txt.korvalune 0")});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = v.FileID "
                                      "WHERE v.GlobalID = 'V6' AND f.GlobalID = 'F6'")),
                 QStringLiteral("1"));
    }

    void versionMeta_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("rows");
        QTest::newRow("stored once, reported twice") << "a comment" << kDevice << "1";
        QTest::newRow("empty value removes it") << "" << kDevice << "0";
        QTest::newRow("another device cannot remove it") << "" << "DEV0002" << "1";
    }

    void versionMeta()
    {
        QFETCH(QString, value);
        QFETCH(QString, device);
        QFETCH(QString, rows);
        bool compressed = false;
        seedFileOnDisk(compressed);
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'DEV0002')")));
        auto meta = [&](const QString& text, const QString& creator) {
            auto* event = new CEventVersionNewMeta();
            event->setSpaceID(1);
            event->setGlobalSpaceID(QStringLiteral("G1"));
            event->setCreatorDeviceId(creator);
            event->setFileId(QStringLiteral("V1"));
            event->setType(QStringLiteral("KLMeta"));
            event->setName(QStringLiteral("Comment"));
            event->setValue(text);
            event->setMetaId(QStringLiteral("M1"));
            event->setEventTimeStamp(kNewTime);
            m_Fixture.storeRow(event);
            m_Job->processCreateVersionMeta(event);
        };
        meta(QStringLiteral("a comment"), kDevice);
        meta(value, device);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_versionmeta WHERE GlobalID = 'M1'")), rows);
        QCOMPARE(m_History, (QStringList{QStringLiteral("24"), QStringLiteral("24")}));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
    }

    // A make-current of a file not known here creates the file; the stored
    // creation's row goes too, also for this device's own event.
    void makeCurrentOfUnknownFileCreatesIt()
    {
        auto* event = incoming<CEventVersionMakeCurrent>(QStringLiteral("V11"), QStringLiteral("F11"),
                                                         QStringLiteral("g.txt"), 5, kNewTime, false, false);
        event->setCreatorDeviceId(kDevice);
        CGlobalData::instance()->setGlobalDeviceID(kDevice);
        m_Fixture.storeRow(event);
        quint32 versionID = 0;
        const bool applied = m_Job->processVersionMakeCurrent(event, &versionID);
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("THISDEVICE"));
        QVERIFY(applied);
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("g.txt.korvalune 0")});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
    }

    // The user's action stays alive for its publication after the file was
    // created from it.
    void userMakeCurrentOfUnknownFileKeepsTheActionAlive()
    {
        auto* event = incoming<CEventVersionMakeCurrent>(QStringLiteral("V13"), QStringLiteral("F13"),
                                                         QStringLiteral("h.txt"), 5, kNewTime, false, false);
        event->setCreatorType(AEvent::eCreatorUserInterface);
        m_Fixture.storeRow(event);
        QVERIFY(m_Job->processGuiVersionMakeCurrent(event));
        QCOMPARE(m_Published, 1);
        QCOMPARE(rootEntries(), QStringList{QStringLiteral("h.txt.korvalune 0")});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
    }

    void incomingMakeCurrentOfTrashedFileTouchesOnlyTheDatabase()
    {
        bool compressed = false;
        seedFileOnDisk(compressed);
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("UPDATE kl2.tbl_file SET Flags = 2, CurrentVersionInFSID = NULL WHERE ID = 10")));
        QVERIFY(QFile::remove(root() + QStringLiteral("a.txt")));
        auto* event = incoming<CEventVersionMakeCurrent>(QStringLiteral("V12"), QStringLiteral("FA"),
                                                         QStringLiteral("a.txt"), kOldContent.size(), kNewTime, true,
                                                         compressed);
        event->setClonedVersionId(QStringLiteral("V1"));
        m_Fixture.storeRow(event);
        quint32 versionID = 0;
        QVERIFY(m_Job->processVersionMakeCurrent(event, &versionID));
        QVERIFY(versionID != 0);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(Flags, ',', CurrentVersionID) FROM kl2.tbl_file WHERE ID = 10")),
                 QStringLiteral("2,%1").arg(versionID));
        QCOMPARE(rootEntries(), QStringList());
    }

    // The user makes the first version current again: a new current version
    // whose content, on disk, is the older one's, recorded as on disk with
    // the file's new file-system id, and published once.
    void userMakesOlderVersionCurrent()
    {
        bool compressed = false;
        seedFileOnDisk(compressed);
        const QByteArray second = randomBytes(3000);
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V2"), second, compressed, blobSize));
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, "
                           "Created, Fingerprint) VALUES (102, 1, 10, 'V2', 2, 8, %1, %2, 'fp2');"
                           "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
                           "(1, 10, 102, 101, 0);"
                           "UPDATE kl2.tbl_file SET CurrentVersionID = 102, CurrentVersionInFSID = 102 WHERE ID = 10")
                .arg(second.size())
                .arg(msecs(kNewTime))));
        writeFile(root() + QStringLiteral("a.txt"), second, kNewTime);
        const quint64 oldInode = inode(root() + QStringLiteral("a.txt"));

        auto* event = incoming<CEventVersionMakeCurrent>(QString(), QStringLiteral("FA"), QStringLiteral("a.txt"),
                                                         kOldContent.size(), kOldTime, false, compressed);
        event->setCreatorType(AEvent::eCreatorUserInterface);
        event->setClonedVersionId(QStringLiteral("V1"));
        event->setClonedVersionLocalID(101);
        event->setLocalFileID(10);
        m_Fixture.storeRow(event);
        QVERIFY(m_Job->processGuiVersionMakeCurrent(event));

        const QString target = root() + QStringLiteral("a.txt");
        QCOMPARE(readFile(target), kOldContent);
        const QString state = m_Fixture.query(QStringLiteral("SELECT CONCAT(CurrentVersionID, ',', CurrentVersionInFSID, ',', "
                                                   "FSID) FROM kl2.tbl_file WHERE ID = 10"));
        const QStringList parts = state.split(QLatin1Char(','));
        QCOMPARE(parts.size(), 3);
        QVERIFY(parts.at(0).toUInt() > 102);
        QCOMPARE(parts.at(1), parts.at(0));
        QCOMPARE(parts.at(2).toULongLong(), inode(target));
        QVERIFY(inode(target) != oldInode);
        QCOMPARE(m_Published, 1);
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
    }

    // The version is committed before the disk is touched: when the content
    // cannot be put in place the action is still published, and nothing of
    // it waits to be applied a second time.
    void userMakeCurrentIsPublishedWhenTheDiskLags()
    {
        bool compressed = false;
        seedFileOnDisk(compressed);
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, "
                           "Created) VALUES (102, 1, 10, 'V2', 2, 0, %1, %2);"
                           "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
                           "(1, 10, 102, 101, 0);"
                           "UPDATE kl2.tbl_file SET CurrentVersionID = 102, CurrentVersionInFSID = 102 WHERE ID = 10")
                .arg(kOldContent.size())
                .arg(msecs(kOldTime))));
        QVERIFY(QFile::remove(blobPath(QStringLiteral("V1"))));
        QSignalSpy downloads(m_Job.get(), &CFSJobSynchronizer::doReDownloadBlob);
        auto* event = incoming<CEventVersionMakeCurrent>(QString(), QStringLiteral("FA"), QStringLiteral("a.txt"),
                                                         kOldContent.size(), kOldTime, false, compressed);
        event->setCreatorType(AEvent::eCreatorUserInterface);
        event->setClonedVersionId(QStringLiteral("V1"));
        event->setClonedVersionLocalID(101);
        event->setLocalFileID(10);
        m_Fixture.storeRow(event);
        QVERIFY(m_Job->processGuiVersionMakeCurrent(event));
        QCOMPARE(m_Published, 1);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(CurrentVersionID > 102, ',', CurrentVersionInFSID) FROM "
                                      "kl2.tbl_file WHERE ID = 10")),
                 QStringLiteral("1,102"));
        QCOMPARE(readFile(root() + QStringLiteral("a.txt")), kOldContent);
        QVERIFY(!downloads.isEmpty());
    }

    // A version of this device's user interface for a file in the trash is
    // recorded and ends there: no row and no hold is left behind.
    void userVersionOfTrashedFileLeavesNothingWaiting()
    {
        bool compressed = false;
        seedFileOnDisk(compressed);
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("UPDATE kl2.tbl_file SET Flags = 2, CurrentVersionInFSID = NULL WHERE ID = 10")));
        auto* version = incoming<CEventVersionCreated>(QStringLiteral("V2"), QStringLiteral("FA"),
                                                       QStringLiteral("a.txt"), 5, kNewTime, false, false);
        version->setPrevVersionId(QStringLiteral("V1"));
        version->setCreatorType(AEvent::eCreatorUserInterface);
        const quint32 row = m_Fixture.storeRow(version);
        QVERIFY(m_Job->processCreateVersionEvent(version));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QVERIFY(versionRowID(QStringLiteral("V2")) != 0);
    }

    // Names, paths and ids come from other members: an event that would
    // reach outside its folder, or lacks what the handler reads, is refused
    // by every handler itself, also when not handed over by the dispatcher.
    void hostileEventsAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("versionID");
        QTest::newRow("creation named ../x") << 0 << "../x" << "V20";
        QTest::newRow("creation with a slash in the version id") << 0 << "x.txt" << "../../V20";
        QTest::newRow("version named a/b") << 1 << "a/b" << "V21";
        QTest::newRow("version without file information") << 2 << "x.txt" << "V22";
        QTest::newRow("make-current named ..") << 3 << ".." << "V23";
    }

    void hostileEventsAreRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, versionID);
        const QString before = m_Fixture.treeSnapshot();
        quint32 row = 0;
        quint32 localVersion = 0;
        if (kind == 0) {
            auto* event = incoming<CEventFirstFileCreated>(versionID, QStringLiteral("F20"), name, 5, kNewTime,
                                                           false, false);
            row = m_Fixture.storeRow(event);
            QVERIFY(!m_Job->processCreateFileEvent(event));
        } else if (kind == 1 || kind == 2) {
            auto* event = incoming<CEventVersionCreated>(versionID, QStringLiteral("F21"), name, 5, kNewTime, false,
                                                         false);
            if (kind == 2)
                event->setFileInfo(nullptr);
            row = m_Fixture.storeRow(event);
            QVERIFY(!m_Job->processCreateVersionEvent(event));
        } else {
            auto* event = incoming<CEventVersionMakeCurrent>(versionID, QStringLiteral("F23"), name, 5, kNewTime,
                                                             false, false);
            row = m_Fixture.storeRow(event);
            QVERIFY(!m_Job->processVersionMakeCurrent(event, &localVersion));
        }
        QCOMPARE(m_Fixture.treeSnapshot(), before);
        QCOMPARE(m_Fixture.rowStatus(row), int(CFSJobSynchronizer::kStatusSkipped));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file")), QStringLiteral("1"));
    }

    // Two parallel versions V2 and V3 of V1; a member's resolution V4 takes
    // V3's content: the conflict is settled and the links name the clone.
    void incomingResolutionSettlesTheConflict()
    {
        bool compressed = false;
        seedFileOnDisk(compressed);
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created) VALUES "
            "(102, 1, 10, 'V2', 2, 0, 5, 1000), (103, 1, 10, 'V3', 3, 0, 6, 2000);"
            "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
            "(1, 10, 102, 101, 0), (1, 10, 103, 101, 0);"
            "UPDATE kl2.tbl_file SET Flags = 4, CurrentVersionID = 103 WHERE ID = 10")));
        const QByteArray resolved = randomBytes(2500);
        qint64 blobSize = 0;
        QVERIFY(makeBlob(QStringLiteral("V4"), resolved, compressed, blobSize));
        auto* event = incoming<CEventVersionCreatedResolvingConflict>(QStringLiteral("V4"), QStringLiteral("FA"),
                                                                      QStringLiteral("a.txt"), resolved.size(),
                                                                      kNewTime, true, compressed);
        event->setClonedVersionId(QStringLiteral("V3"));
        event->addParentGlobalVersionIDs({QStringLiteral("V2"), QStringLiteral("V3")});
        event->addConflictedGlobalVersionIDs({QStringLiteral("V2"), QStringLiteral("V3")});
        m_Fixture.storeRow(event);
        quint32 versionID = 0;
        QVERIFY(m_Job->processCreateVersionResolvingConflict(event, &versionID));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(Flags & 4, ',', CurrentVersionID) FROM kl2.tbl_file WHERE ID = 10")),
                 QStringLiteral("0,%1").arg(versionID));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ParentID, '/', ClonedVersionID) ORDER BY ParentID) "
                                      "FROM kl2.tbl_parentversion WHERE VersionID = %1")
                           .arg(versionID)),
                 QStringLiteral("102/103,103/103"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_parentversion WHERE VersionID IN (102, 103) "
                                      "AND Flags <> 0")),
                 QStringLiteral("2"));
        QVERIFY(readFile(root() + QStringLiteral("a.txt")) == resolved);
        QCOMPARE(m_History, (QStringList{QStringLiteral("25"), QStringLiteral("59")}));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerIncomingFiles)
#include "tst_CFSJobSynchronizerIncomingFiles.moc"
