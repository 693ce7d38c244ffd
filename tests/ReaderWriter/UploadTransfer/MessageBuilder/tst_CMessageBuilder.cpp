#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CIndependentPackageReader.h"
#include "CMessageCapture.h"
#include "COutgoingEvents.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/DownloadTransfer/CDownLoadMessageListener.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/ReaderWriter/ITransferMessageListener.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBAPI.h"
#include "fsapi/CFSOperations.h"

namespace
{
constexpr quint32 kSpace = 1;
const QString kSpaceGlobalID = QStringLiteral("GS1");
const QString kDevice = QStringLiteral("DEV-A");

// The job manager's side: keeps what the builder hands over.
class CRecordingListener : public QObject, public ITransferMessageListener
{
    Q_OBJECT

public:
    QList<QSharedPointer<CTransferCommandSendMessages>> m_Packages;
    QList<QSharedPointer<CTransferCommandUploadBlob>> m_Blobs;
    QObject* getQObject() override { return this; }

public slots:
    void onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob> command) override { m_Blobs << command; }
    void onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages> command) override
    {
        m_Packages << command;
    }
};

// The n-th file operation the builder asks for fails.
class CFailingFSOperations : public CFSOperations
{
public:
    explicit CFailingFSOperations(int failAt)
        : m_FailAt(failAt)
    {
    }
    bool fileExists(const QString& path) override { return !fails() && CFSOperations::fileExists(path); }
    bool moveFile(const QString& source, const QString& target, bool createParents, bool overwrite) override
    {
        return !fails() && CFSOperations::moveFile(source, target, createParents, overwrite);
    }
    bool copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                  bool overwrite) override
    {
        return !fails() && CFSOperations::copyFile(source, target, createParents, reserved, overwrite);
    }
    bool m_Failed = false;

private:
    bool fails()
    {
        if (++m_Calls != m_FailAt)
            return false;
        m_Failed = true;
        return true;
    }
    int m_FailAt;
    int m_Calls = 0;
};

// A builder whose next pass fails its n-th statement or file operation.
class CFailingBuilder : public CMessageBuilder
{
public:
    CFailingBuilder(ITransferMessageListener* listener)
        : CMessageBuilder(25, 100, listener)
    {
    }
    int m_FailStatement = 0;
    int m_FailFileOperation = 0;
    bool m_BlobsUnreadable = false;
    CFailingFSOperations* m_FS = nullptr;

protected:
    CDBAPI* createDBAPI() override
    {
        auto* db = new CDBAPI(QStringLiteral("tst_CMessageBuilder_pass"), QString());
        db->getConnection().failStatement(m_FailStatement);
        m_FailStatement = 0;
        return db;
    }
    CFSOperations* createFSOperations() override
    {
        m_FS = new CFailingFSOperations(m_FailFileOperation);
        return m_FS;
    }
    bool readEmbeddedBlob(const QString& path, QByteArray& bytes) override
    {
        return !m_BlobsUnreadable && CMessageBuilder::readEmbeddedBlob(path, bytes);
    }
};

} // namespace

// The builder on a real database: packages and their sizes, the small-blob
// rule, the package file read apart from the program's reader and by the
// download listener, and outgoing events that survive every failure.
class tst_CMessageBuilder : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QByteArray m_Key;
    CDBAPI* m_DB = nullptr;
    std::unique_ptr<COutgoingEvents> m_Events;

    QString run(const QString& sql) { return single(m_Database, sql); }

    void addDeleted(const QString& name) { m_Events->addDeleted(name); }
    void addFirstFile(const QString& name, int size) { m_Events->addFirstFile(name, size); }

    QString transferOutFolder() const
    {
        return CGlobalData::instance()->getTransferOutPath(true) + QString::number(kSpace) + QLatin1Char('/');
    }

    // Every recorded package, read apart from the program, by file name of
    // its events; embedded blobs checked against what was staged.
    QMap<QString, int> deliveredEvents(QStringList* embedded = nullptr, QStringList* apart = nullptr)
    {
        QMap<QString, int> delivered;
        QString rows;
        m_Database.runSql(QStringLiteral("SELECT File, ParentGlobalID, EventCount FROM kl2.tbl_transferout ORDER BY ID"),
                          &rows);
        QStringList blobRows;
        for (const QString& line : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.at(0).contains(QLatin1Char('_'))) {
                blobRows << fields.at(0);
                continue;
            }
            QFile file(transferOutFolder() + fields.at(0));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("recorded package missing");
            const QByteArray bytes = file.readAll();
            // The estimate keeps every package within 100 KiB.
            if (bytes.size() > 100 * 1024)
                qFatal("package over 100 KiB");
            CIndependentPackageReader reader;
            if (!reader.read(bytes, m_Key))
                qFatal("package unreadable: %s", qPrintable(reader.m_Error));
            if (reader.m_Creator != kDevice || reader.m_CryptVersion != QLatin1String("VERSION_1000")
                || reader.m_MessageCount != fields.at(2).toInt())
                qFatal("package header wrong");
            QStringList included;
            for (AClientMessage* message : qAsConst(reader.m_Messages)) {
                const QString name = message->getRelatedEvent()->getFileInfo()->getFileName();
                ++delivered[name];
                if (message->getBlobFlag() == AClientMessage::C_FLAG_INCLUDED_BLOB) {
                    included << message->getExtendedGlobalID();
                    if (embedded)
                        *embedded << name;
                } else if (message->getBlobFlag() == AClientMessage::C_FLAG_EXTERNAL_BLOB) {
                    // Apart from the package: queued before it, its archive file whole.
                    const QString id = message->getExtendedGlobalID();
                    if (!blobRows.contains(id))
                        qFatal("separate blob not queued before its package");
                    QFile archived(CArchiveManager::getBlobPath(kSpaceGlobalID, id, true, false) + id);
                    if (!archived.open(QIODevice::ReadOnly) || archived.readAll() != m_Events->m_Staged.value(name))
                        qFatal("separate blob not in the archive");
                    if (apart)
                        *apart << name;
                }
            }
            included.sort();
            if (included.size() != reader.m_Blobs.size())
                qFatal("embedded blob count wrong");
            for (int i = 0; i < included.size(); ++i) {
                const QString name = [&] {
                    for (AClientMessage* m : qAsConst(reader.m_Messages))
                        if (m->getExtendedGlobalID() == included.at(i))
                            return m->getRelatedEvent()->getFileInfo()->getFileName();
                    return QString();
                }();
                if (!included.at(i).endsWith(QLatin1Char('M')) || reader.m_Blobs.at(i) != m_Events->m_Staged.value(name))
                    qFatal("embedded blob wrong");
            }
        }
        return delivered;
    }

    // Builds until the table is empty (a few passes at most).
    void buildAll(CMessageBuilder& builder)
    {
        for (int pass = 0;
             pass < CMessageBuilder::kMaxBuildAttempts + 2
             && run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")) != QLatin1String("0");
             ++pass)
            builder.start(kSpace);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CGlobalData::instance()->setGlobalDeviceID(kDevice);
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBAPI(QStringLiteral("tst_CMessageBuilder"), QString());
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.arrayToBlob("key", blob, m_Key, iv, size, true));
        CMessageBuilder::setStartDelayMs(0);
    }

    void cleanupTestCase()
    {
        m_Events.reset();
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        QDir(CGlobalData::instance()->getDataPath() + QStringLiteral("archiv")).removeRecursively();
        QDir(CGlobalData::instance()->getDataPath() + QStringLiteral("preArchiv")).removeRecursively();
        QDir(CGlobalData::instance()->getTransferOutPath(true)).removeRecursively();
        QDir(CGlobalData::instance()->getTransferInPath(true)).removeRecursively();
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceKey = m_Key;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        m_Events.reset(new COutgoingEvents(m_Database, *m_DB, kSpace, kDevice));
        QVERIFY(m_Events->addRoot());
    }

    void sizesInKiB_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<quint64>("kib");
        QTest::newRow("empty") << qint64(0) << quint64(0);
        QTest::newRow("1 byte") << qint64(1) << quint64(1);
        QTest::newRow("1023 bytes") << qint64(1023) << quint64(1);
        QTest::newRow("1024 bytes") << qint64(1024) << quint64(1);
        QTest::newRow("2047 bytes") << qint64(2047) << quint64(1);
        QTest::newRow("2048 bytes") << qint64(2048) << quint64(2);
        QTest::newRow("25 KiB") << qint64(25 * 1024) << quint64(25);
    }

    void sizesInKiB()
    {
        QFETCH(qint64, bytes);
        QFETCH(quint64, kib);
        QCOMPARE(CMessageBuilder::kibOfBytes(bytes), kib);
    }

    void smallBlobRule_data()
    {
        QTest::addColumn<quint64>("blobKiB");
        QTest::addColumn<quint64>("packageKiB");
        QTest::addColumn<bool>("embedded");
        QTest::newRow("25 KiB at 75") << quint64(25) << quint64(75) << true;
        QTest::newRow("25 KiB at 76") << quint64(25) << quint64(76) << false;
        QTest::newRow("24 KiB at 76") << quint64(24) << quint64(76) << true;
        QTest::newRow("26 KiB in an empty package") << quint64(26) << quint64(1) << false;
        QTest::newRow("empty blob in a full package") << quint64(0) << quint64(100) << true;
        QTest::newRow("no wrap-around") << quint64(1) << quint64(0xFFFFFFFFu) << false;
    }

    void smallBlobRule()
    {
        QFETCH(quint64, blobKiB);
        QFETCH(quint64, packageKiB);
        QFETCH(bool, embedded);
        QCOMPARE(CMessageBuilder::fitsInPackage(blobKiB, packageKiB, 25, 100), embedded);
    }

    void packageNamesHoldClockRandomAndCounter()
    {
        const QString name = CMessageBuilder::packageName(0x12345678ull, 0.5, 0x0A0B0C0Du);
        QCOMPARE(name.size(), 31);
        // Neighbouring clock digits share one: 78, 67, 56, ... then 7 decimal digits.
        QVERIFY2(name.startsWith(QStringLiteral("7867564534231201")), qPrintable(name));
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}[0-9]{7}[0-9A-F]{8}$")).match(name).hasMatch(),
                 qPrintable(name));
        QVERIFY(name != CMessageBuilder::packageName(0x12345678ull, 0.5, 0x0A0B0C0Eu));
    }

    void rowsBecomePackagesOfAHundredAndLeaveOnlyWithThem()
    {
        for (int i = 1; i <= 1200; ++i)
            addDeleted(QStringLiteral("e%1").arg(i));
        CRecordingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        builder.start(kSpace);

        // One pass takes 500 rows, the lowest first; the others still wait.
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*), MIN(EventStatus), MAX(EventStatus) FROM kl2.tbl_eventout")),
                 QStringLiteral("700\t1\t1"));
        QCOMPARE(listener.m_Packages.size(), 5);
        QSet<QString> names;
        for (const auto& package : qAsConst(listener.m_Packages)) {
            QCOMPARE(package->getEventCount(), 100u);
            QVERIFY(package->getTransferID() != 0);
            names << package->getGlobalID();
            QFile file(transferOutFolder() + package->getGlobalID());
            QVERIFY(file.open(QIODevice::ReadOnly));
            CIndependentPackageReader reader;
            QVERIFY2(reader.read(file.readAll(), m_Key), qPrintable(reader.m_Error));
            QCOMPARE(reader.m_Blobs.size(), 0);
            for (int n = 0; n < reader.m_Messages.size(); ++n)
                QCOMPARE(reader.m_Messages.at(n)->getExtendedGlobalID(),
                         package->getGlobalID() + QStringLiteral("_%1").arg(n + 1));
        }
        QCOMPARE(names.size(), 5);
        QCOMPARE(deliveredEvents().size(), 500);
        QCOMPARE(deliveredEvents().value(QStringLiteral("e500")), 1);

        // The rest: 100 + 100 + ... and a last package of the remainder.
        buildAll(builder);
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")), QStringLiteral("0"));
        QCOMPARE(listener.m_Packages.size(), 12);
        const QMap<QString, int> delivered = deliveredEvents();
        QCOMPARE(delivered.size(), 1200);
        for (int count : delivered)
            QCOMPARE(count, 1);
    }

    void smallBlobsTravelInsideLargerOnesApart()
    {
        addFirstFile(QStringLiteral("small.bin"), 24 * 1024);
        addFirstFile(QStringLiteral("large.bin"), 26 * 1024);
        for (int i = 0; i < 6; ++i)
            addFirstFile(QStringLiteral("more%1.bin").arg(i), 24 * 1024);
        CRecordingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        builder.start(kSpace);

        QStringList embedded;
        QStringList apart;
        const QMap<QString, int> delivered = deliveredEvents(&embedded, &apart);
        QCOMPARE(delivered.size(), 8);
        QVERIFY(embedded.contains(QStringLiteral("small.bin")));
        QVERIFY(apart.contains(QStringLiteral("large.bin")));
        // 1 KiB per message and the KiB of each blob inside: 1+24, 1, 1+24, 1+24, then
        // the package would pass 100 KiB and the later blobs go apart.
        QCOMPARE(embedded.size(), 3);
        QCOMPARE(apart.size(), 5);
        QCOMPARE(listener.m_Packages.size(), 1);
        QCOMPARE(listener.m_Blobs.size(), 5);
        for (const auto& blob : qAsConst(listener.m_Blobs)) {
            QVERIFY(blob->getTransferID() != 0);
            QCOMPARE(blob->getParentGlobalID(), listener.m_Packages.first()->getGlobalID());
        }
        QCOMPARE(listener.m_Blobs.first()->getRealFileName(), QStringLiteral("large.bin"));
        QCOMPARE(listener.m_Blobs.first()->getSize(), qint64(26 * 1024));
        // The embedded form of the id is the one the file and its version keep.
        const QString smallID = run(QStringLiteral("SELECT f.GlobalID, v.GlobalID FROM kl2.tbl_file f JOIN kl2.tbl_version v "
                                                   "ON v.FileID = f.ID WHERE f.Name = 'small.bin'"));
        const QStringList ids = smallID.split(QLatin1Char('\t'));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(0), ids.at(1));
        QVERIFY(ids.at(0).endsWith(QLatin1Char('M')));
        QVERIFY(QFile::exists(CArchiveManager::getBlobPath(kSpaceGlobalID, ids.at(0), true, false) + ids.at(0)));
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version WHERE ArchiveTime IS NULL")), QStringLiteral("0"));
        QVERIFY(QDir(CArchiveManager::getSpacePreArchivPath(kSpace, true, false)).entryList(QDir::Files).isEmpty());
    }

    void theDownloadListenerReadsWhatTheBuilderWrites()
    {
        addFirstFile(QStringLiteral("inside.bin"), 2000);
        addDeleted(QStringLiteral("gone.txt"));
        CRecordingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        builder.start(kSpace);
        QCOMPARE(listener.m_Packages.size(), 1);
        const QString name = listener.m_Packages.first()->getGlobalID();

        // Another member's copy: fetched into its transfer-in folder, archive empty.
        QDir(CGlobalData::instance()->getDataPath() + QStringLiteral("archiv")).removeRecursively();
        const QString inFolder = CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace);
        QVERIFY(QDir().mkpath(inFolder));
        QVERIFY(QFile::copy(transferOutFolder() + name, inFolder + QLatin1Char('/') + name));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (%1, '%2', 42)").arg(kSpace).arg(name)));
        const quint32 row = run(QStringLiteral("SELECT ID FROM kl2.tbl_transferin")).toUInt();
        CDownLoadMessageListener reader;
        QObject sink;
        connect(&reader, &CDownLoadMessageListener::doNewEvent, &sink, [](AEvent* e) { IGuardedEmit::releaseConnection(e); });
        connect(&reader, &CDownLoadMessageListener::doNewEventForHistory, &sink,
                [](AEvent* e) { IGuardedEmit::releaseConnection(e); });
        reader.onNewMessageFile(row, kSpace, name, false);

        QCOMPARE(run(QStringLiteral("SELECT COUNT(*), MIN(CreatorID) FROM kl2.tbl_eventin")), QStringLiteral("2\tDEV-A"));
        const QString id = name + QStringLiteral("_1M");
        QFile archived(CArchiveManager::getBlobPath(kSpaceGlobalID, id, true, false) + id);
        QVERIFY2(archived.open(QIODevice::ReadOnly), qPrintable(archived.fileName()));
        QCOMPARE(archived.readAll(), m_Events->m_Staged.value(QStringLiteral("inside.bin")));
    }

    void aStopDuringTheWaitTouchesNothing()
    {
        addDeleted(QStringLiteral("e1"));
        CMessageBuilder::setStartDelayMs(3000);
        CRecordingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        QElapsedTimer timer;
        timer.start();
        // The stop arrives from another thread while the pass waits.
        QThread stopper;
        QObject trigger;
        trigger.moveToThread(&stopper);
        stopper.start();
        QMetaObject::invokeMethod(&trigger, [&builder] { QThread::msleep(200); builder.setStopped(); });
        builder.start(kSpace);
        stopper.quit();
        stopper.wait();
        CMessageBuilder::setStartDelayMs(0);
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(run(QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout")), QStringLiteral("1"));
        QVERIFY(listener.m_Packages.isEmpty());
    }

    void anUnknownSpaceLeavesItsRowsWaiting()
    {
        addDeleted(QStringLiteral("e1"));
        CExternalSpaceController::instance()->removeSpace(kSpace);
        CRecordingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        CMessageCapture capture;
        builder.start(kSpace);
        QVERIFY(capture.contains(QStringLiteral("Could not get globalSpaceID for Space")));
        QCOMPARE(run(QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout")), QStringLiteral("1"));
        QVERIFY(listener.m_Packages.isEmpty());
    }

    void aPackageThatCannotBeWrittenLeavesItsEventsWaiting_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("transfer folder unusable") << QStringLiteral("folder");
        QTest::newRow("embedded blob unreadable") << QStringLiteral("blob");
    }

    void aPackageThatCannotBeWrittenLeavesItsEventsWaiting()
    {
        QFETCH(QString, fault);
        addDeleted(QStringLiteral("e1"));
        addFirstFile(QStringLiteral("inside.bin"), 3000);
        QFile blocker(transferOutFolder().chopped(1));
        if (fault == QLatin1String("folder")) {
            // A file where the space's folder should be.
            QVERIFY(QDir().mkpath(CGlobalData::instance()->getTransferOutPath(true)));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
        }
        CRecordingListener listener;
        CFailingBuilder builder(&listener);
        builder.m_BlobsUnreadable = fault == QLatin1String("blob");
        builder.start(kSpace);
        QVERIFY(listener.m_Packages.isEmpty());
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*), MAX(EventStatus) FROM kl2.tbl_eventout")), QStringLiteral("2\t1"));
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout")), QStringLiteral("0"));
        QVERIFY(QDir(transferOutFolder()).entryList(QDir::Files).isEmpty());
        if (fault == QLatin1String("folder"))
            QVERIFY(blocker.remove());
        builder.m_BlobsUnreadable = false;
        buildAll(builder);
        const QMap<QString, int> delivered = deliveredEvents();
        QCOMPARE(delivered.value(QStringLiteral("e1")), 1);
        QCOMPARE(delivered.value(QStringLiteral("inside.bin")), 1);
    }

    void anEventThatKeepsFailingIsKeptAndPassedOver()
    {
        addDeleted(QStringLiteral("before"));
        // A new file whose row is gone: its id can never be written.
        addFirstFile(QStringLiteral("broken.bin"), 100);
        QVERIFY(m_Database.runSql(QStringLiteral("DELETE FROM kl2.tbl_file WHERE Name = 'broken.bin'")));
        addDeleted(QStringLiteral("after"));
        CRecordingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        builder.start(kSpace);
        // The events after it wait: they may depend on it.
        QCOMPARE(deliveredEvents().keys(), QStringList {QStringLiteral("before")});
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*), MAX(EventStatus) FROM kl2.tbl_eventout")), QStringLiteral("2\t1"));
        buildAll(builder);
        const QMap<QString, int> delivered = deliveredEvents();
        QCOMPARE(delivered.keys(), (QStringList {QStringLiteral("after"), QStringLiteral("before")}));
        QCOMPARE(delivered.value(QStringLiteral("after")), 1);
        // Not lost: still queued for the next start.
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")), QStringLiteral("1"));
    }

    void everyFailureByCountEndsWithEachEventDeliveredOnce_data()
    {
        QTest::addColumn<bool>("statements");
        QTest::newRow("the n-th statement fails") << true;
        QTest::newRow("the n-th file operation fails") << false;
    }

    void everyFailureByCountEndsWithEachEventDeliveredOnce()
    {
        QFETCH(bool, statements);
        for (int n = 1; n < 80; ++n) {
            init();
            addDeleted(QStringLiteral("first"));
            addFirstFile(QStringLiteral("inside.bin"), 10 * 1024);
            addFirstFile(QStringLiteral("apart.bin"), 30 * 1024);
            addDeleted(QStringLiteral("last"));
            CRecordingListener listener;
            CFailingBuilder builder(&listener);
            if (statements)
                builder.m_FailStatement = n;
            else
                builder.m_FailFileOperation = n;
            CMessageCapture capture;
            builder.start(kSpace);
            const bool failed = statements ? capture.contains(QStringLiteral("injected failure of"))
                                           : (builder.m_FS && builder.m_FS->m_Failed);

            // Nothing lost: each event is still queued or in exactly one recorded package.
            const QMap<QString, int> afterFailure = deliveredEvents();
            const int queued = run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")).toInt();
            int packed = 0;
            for (int count : afterFailure) {
                QCOMPARE(count, 1);
                ++packed;
            }
            QVERIFY2(packed + queued == 4, qPrintable(QStringLiteral("n=%1: %2 packed, %3 queued").arg(n).arg(packed).arg(queued)));

            builder.m_FailFileOperation = 0;
            buildAll(builder);
            QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")), QStringLiteral("0"));
            const QMap<QString, int> delivered = deliveredEvents();
            QCOMPARE(delivered.keys(), (QStringList {QStringLiteral("apart.bin"), QStringLiteral("first"),
                                                     QStringLiteral("inside.bin"), QStringLiteral("last")}));
            for (int count : delivered)
                QCOMPARE(count, 1);
            // No package file is left that nothing will upload.
            const QStringList files = QDir(transferOutFolder()).entryList(QDir::Files);
            QCOMPARE(files.size(), run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout WHERE File NOT LIKE '%\\_%'")).toInt());
            if (!failed) {
                // Every statement and file operation of a pass has failed once by now.
                QVERIFY2(n > (statements ? 20 : 4), qPrintable(QString::number(n)));
                return;
            }
        }
        QFAIL("failures never ran out");
    }
};

QTEST_GUILESS_MAIN(tst_CMessageBuilder)
#include "tst_CMessageBuilder.moc"
