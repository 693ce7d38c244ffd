#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CMessagePackageBuilder.h"
#include "CTestDatabase.h"
#include "cancelledThread.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/DownloadTransfer/CDownLoadMessageListener.h"
#include "ReaderWriter/DownloadTransfer/CDownLoadMessageThread.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"

namespace
{
const QString kOwnDevice = QStringLiteral("DEV-A");
const QString kOtherDevice = QStringLiteral("DEV-B");
const quint32 kSpace = 1;
const QString kSpaceGlobalID = QStringLiteral("GS1");

// Receives every event of the listener, as the reader/writer does: it keeps a
// note of it and releases its hold.
class CEventSink : public QObject
{
    Q_OBJECT

public slots:
    void onNewEvent(AEvent* event)
    {
        m_Events << event->getClassType();
        m_EventIDs << event->getEventID();
        IGuardedEmit::releaseConnection(event);
    }
    void onHistoryEvent(AEvent* event)
    {
        m_History << event->getClassType();
        if (CEventDownloadFinished* finished = dynamic_cast<CEventDownloadFinished*>(event))
            m_HistoryVersions << finished->getVersionId();
        IGuardedEmit::releaseConnection(event);
    }

public:
    QList<quint8> m_Events;
    QList<quint32> m_EventIDs;
    QList<quint8> m_History;
    QStringList m_HistoryVersions;
};

CEventFileInfo* fileInfo(const QString& name, qint64 archiveSize)
{
    CEventFileInfo* info = new CEventFileInfo();
    info->setFileName(name);
    info->setArchiveSizeInBytes(archiveSize);
    return info;
}

template <typename T>
T* eventOf(const QString& creator = kOtherDevice)
{
    T* event = new T();
    event->setCreatorDeviceId(creator);
    event->setGlobalSpaceID(kSpaceGlobalID);
    return event;
}
} // namespace

class tst_CDownLoadMessageListener : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QByteArray m_Key;
    std::unique_ptr<CDownLoadMessageListener> m_Listener;
    std::unique_ptr<CEventSink> m_Sink;

    QByteArray encrypt(const QByteArray& plain, const QByteArray& key)
    {
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray usedKey = key;
        QByteArray iv;
        qint64 size = 0;
        if (!converter.arrayToBlob(plain, blob, usedKey, iv, size, true))
            qFatal("the test package did not encrypt");
        return blob;
    }

    // Puts the package into the space's transfer-in folder and announces it with a queue row in state 42.
    quint32 deliver(const QString& fileName, const QByteArray& bytes)
    {
        QDir().mkpath(CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace));
        QFile file(transferFile(fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("package not written");
        file.close();
        m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (%1, '%2', 42)")
                              .arg(kSpace)
                              .arg(fileName));
        return single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_transferin WHERE File = '%1'").arg(fileName))
            .toUInt();
    }

    QString transferFile(const QString& fileName) const
    {
        return CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace) + QLatin1Char('/') + fileName;
    }

    QString archiveFile(const QString& blobID) const
    {
        return CArchiveManager::getBlobPath(kSpaceGlobalID, blobID, true, false) + blobID;
    }

    QString rowStatus(quint32 rowID)
    {
        return single(m_Database, QStringLiteral("SELECT Status FROM kl2.tbl_transferin WHERE ID = %1").arg(rowID));
    }

    void setSpace(quint32 syncState = 0, quint32 downloadContent = 0, quint32 spaceError = 0)
    {
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceKey = m_Key;
        data.syncState = syncState;
        data.downloadContent = downloadContent;
        data.spaceError = spaceError;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.isValid());
        qputenv("HOME", m_Home.path().toLocal8Bit());
        CGlobalData::instance()->setGlobalDeviceID(kOwnDevice);
        CGlobalData::instance()->setUserName(QStringLiteral("anna"));
        CGlobalData::instance()->setRegServerName(QStringLiteral("reg.example"));
        QVERIFY(CGlobalData::instance()->getDataPath().startsWith(m_Home.path()));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.arrayToBlob("key", blob, m_Key, iv, size, true));
        QVERIFY(!m_Key.isEmpty());
    }

    void cleanupTestCase()
    {
        m_Listener.reset();
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        // The other member's device, as the space's devices list it.
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (%1, 2, "
                                                 "'%2')")
                                      .arg(kSpace)
                                      .arg(kOtherDevice)));
        QDir(CGlobalData::instance()->getDataPath() + QStringLiteral("archiv")).removeRecursively();
        QDir(CGlobalData::instance()->getTransferInPath(true)).removeRecursively();
        setSpace();
        m_Listener.reset(new CDownLoadMessageListener());
        m_Sink.reset(new CEventSink());
        QVERIFY(connect(m_Listener.get(), &CDownLoadMessageListener::doNewEvent, m_Sink.get(), &CEventSink::onNewEvent));
        QVERIFY(connect(m_Listener.get(), &CDownLoadMessageListener::doNewEventForHistory, m_Sink.get(),
                        &CEventSink::onHistoryEvent));
    }

    void aPackageBecomesStoredEventsAndArchivedBlobs()
    {
        QSignalSpy started(m_Listener.get(), &CDownLoadMessageListener::doEventInStarted);
        QSignalSpy blobs(m_Listener.get(), &CDownLoadMessageListener::doNewBlobInProgress);
        CMessagePackageBuilder package(kOtherDevice);
        package.add(eventOf<CEventFolderCreated>());
        CEventVersionCreated* version = eventOf<CEventVersionCreated>();
        version->setFileInfo(fileInfo(QStringLiteral("a.txt"), 5));
        package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB, "hello");
        package.add(eventOf<CEventFileRenamed>());
        const quint32 row = deliver(QStringLiteral("7C19A0"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));

        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("7C19A0"), false);

        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*), MIN(EventStatus), MAX(EventStatus), MAX(Flags), "
                                                   "MIN(CreatorID) FROM kl2.tbl_eventin WHERE SpaceID = 1")),
                 QStringLiteral("3\t1\t1\t0\tDEV-B"));
        QCOMPARE(rowStatus(row), QString());
        QVERIFY(!QFile::exists(transferFile(QStringLiteral("7C19A0"))));
        QFile archived(archiveFile(QStringLiteral("7C19A0_2")));
        QVERIFY(archived.open(QIODevice::ReadOnly));
        QCOMPARE(archived.readAll(), QByteArray("hello"));
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {8, 20, 4}));
        QVERIFY(!m_Sink->m_EventIDs.contains(0u));
        QCOMPARE(started.size(), 3);
        QCOMPARE(blobs.size(), 1);
        QCOMPARE(blobs.first().at(2).toString(), QStringLiteral("7C19A0_2"));

        // The same name announced again for the space: dropped, not read twice.
        CMessageCapture capture;
        const quint32 again = deliver(QStringLiteral("7C19A0"), QByteArray("x"));
        m_Listener->onNewMessageFile(again, kSpace, QStringLiteral("7C19A0"), false);
        QVERIFY(capture.contains(QStringLiteral("skipped:  \"7C19A0\"")));
        QCOMPARE(rowStatus(again), QString());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("3"));
    }

    void theListenerWorksInItsOwnThread()
    {
        CDownLoadMessageThread thread(nullptr);
        CDownLoadMessageListener* listener = new CDownLoadMessageListener();
        CEventSink sink;
        QVERIFY(connect(listener, &CDownLoadMessageListener::doNewEvent, &sink, &CEventSink::onNewEvent));
        QVERIFY(thread.startThread(listener, CBasicThread::eInheritPriority));
        CMessagePackageBuilder package(kOtherDevice);
        package.add(eventOf<CEventFolderCreated>());
        package.add(eventOf<CEventFileRenamed>());
        const quint32 row = deliver(QStringLiteral("PKG9"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        QVERIFY(QMetaObject::invokeMethod(listener, "onNewMessageFile", Qt::QueuedConnection, Q_ARG(quint32, row),
                                          Q_ARG(quint32, kSpace), Q_ARG(QString, QStringLiteral("PKG9")),
                                          Q_ARG(bool, false)));
        // The events cross into this thread by queued signals and are released here.
        QTRY_COMPARE(sink.m_Events, (QList<quint8> {8, 4}));
        QVERIFY(QMetaObject::invokeMethod(listener, "onTermination", Qt::BlockingQueuedConnection));
        thread.exitThread(0, 5000);
        delete listener;
        QCOMPARE(rowStatus(row), QString());
    }

    void packagesThatAreKeptOrDropped_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("fileStays");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("excluded space") << "excluded" << "5" << true << true;
        QTest::newRow("wrong key") << "wrong key" << "5" << true << false;
        QTest::newRow("newer format") << "VERSION_1001" << "5" << true << true;
        QTest::newRow("zero-length file") << "empty" << "" << false << false;
        QTest::newRow("truncated blob section") << "truncated" << "" << false << false;
    }

    void packagesThatAreKeptOrDropped()
    {
        QFETCH(QString, problem);
        QFETCH(QString, status);
        QFETCH(bool, fileStays);
        QFETCH(bool, excluded);
        QSignalSpy fatal(m_Listener.get(), &CDownLoadMessageListener::fatalParserVersion);
        if (problem == QLatin1String("excluded")) {
            setSpace(0, 0, 5);
            m_Listener->onInitExcludeList();
        }
        CMessagePackageBuilder package(kOtherDevice);
        CEventVersionCreated* version = eventOf<CEventVersionCreated>();
        version->setFileInfo(fileInfo(QStringLiteral("a.txt"), 4));
        package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB, "blob");
        if (problem == QLatin1String("VERSION_1001"))
            package.m_CryptVersion = problem;
        const QByteArray key = problem == QLatin1String("wrong key") ? QByteArray(32, 'w') : m_Key;
        QByteArray bytes = package.build([this, &key](const QByteArray& plain) { return encrypt(plain, key); });
        if (problem == QLatin1String("empty"))
            bytes.clear();
        if (problem == QLatin1String("truncated"))
            bytes.chop(2);
        const quint32 row = deliver(QStringLiteral("PKG2"), bytes);

        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG2"), false);

        QCOMPARE(rowStatus(row), status);
        QCOMPARE(QFile::exists(transferFile(QStringLiteral("PKG2"))), fileStays);
        QCOMPARE(m_Listener->getExcludeList().contains(kSpace), excluded);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
        QVERIFY(!QFile::exists(archiveFile(QStringLiteral("7C19A0_1"))));
        QVERIFY(m_Sink->m_Events.isEmpty());
        QCOMPARE(fatal.size(), problem == QLatin1String("VERSION_1001") ? 1 : 0);
        if (problem == QLatin1String("VERSION_1001")) {
            // Announced again while excluded: kept, and the row waits.
            m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG2"), false);
            QCOMPARE(rowStatus(row), QStringLiteral("5"));
        }
    }

    void damagedPackagesAreSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("log");
        QTest::newRow("odd-length string") << "odd string" << "Corrupt value in stream!";
        QTest::newRow("oversized list count") << "list count" << "List count exceeds the stream!";
        QTest::newRow("unexpected nested class") << "nested class" << "Parsed ClassType is not expected here!";
        QTest::newRow("embedded blob missing") << "blob missing" << "no blob left for";
        QTest::newRow("embedded blob of another size") << "blob size" << "has 2 bytes instead of 5";
        QTest::newRow("blob without file information") << "no file information"
                                                       << "no file information for the blob of \"7C19A0_2\"";
        QTest::newRow("unknown blob flag") << "blob flag" << "unknown blob flag 3 for \"7C19A0_2\"";
        // Broken downloads and wrong answers saved as the package.
        QTest::newRow("cut inside the header") << "cut header" << "Damaged Message --> Skipping";
        QTest::newRow("cut inside the body") << "cut body" << "Damaged Message --> Skipping";
        QTest::newRow("error page") << "error page" << "Damaged Message --> Skipping";
    }

    void damagedPackagesAreSetAside()
    {
        QFETCH(QString, damage);
        QFETCH(QString, log);
        QSignalSpy fatal(m_Listener.get(), &CDownLoadMessageListener::fatalParserVersion);
        CMessagePackageBuilder package(kOtherDevice);
        package.add(eventOf<CEventFolderCreated>());
        CEventVersionCreated* version = eventOf<CEventVersionCreated>();
        if (damage != QLatin1String("no file information"))
            version->setFileInfo(fileInfo(QStringLiteral("a.txt"), 5));
        if (damage == QLatin1String("blob flag"))
            package.add(version, 3);
        else
            package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB,
                        damage == QLatin1String("blob size") ? "hi" : "hello");
        if (damage == QLatin1String("blob missing")) {
            // A second message under the same id: the package's one blob is the first's.
            CEventVersionCreated* second = eventOf<CEventVersionCreated>();
            second->setFileInfo(fileInfo(QStringLiteral("b.txt"), 5));
            AClientMessage* message = package.add(second, AClientMessage::C_FLAG_INCLUDED_BLOB, "hello");
            package.m_IncludedBlobs.remove(message->getExtendedGlobalID());
            message->setExtendedGlobalID(package.m_PackageID, 2);
        }
        // A folder-created message whose event holds, where its first value stands, ...
        QByteArray body = QByteArray::fromHex("000003E8411E" "000003E84108" "FFFFFFFFFF00");
        if (damage == QLatin1String("odd string"))
            body += QByteArray::fromHex("2800000003616263");
        else if (damage == QLatin1String("list count"))
            body += QByteArray::fromHex("2C7FFFFFFF");
        else if (damage == QLatin1String("nested class"))
            body = QByteArray::fromHex("000003E8411E" "00000004411C");
        else
            body.clear();
        if (!body.isEmpty()) {
            package.m_MessageCount = 1;
            package.m_BlobCount = 0;
            package.m_IncludedBlobs.clear();
        }
        CMessageCapture capture;
        QByteArray bytes = package.build([this, &body](const QByteArray& plain) {
            return encrypt(body.isEmpty() ? plain : body, m_Key);
        });
        // The creator and the count take 4 + 2 * 5 + 4 bytes, the crypt version 4 + 2 * 12.
        if (damage == QLatin1String("cut header"))
            bytes.truncate(30);
        else if (damage == QLatin1String("cut body"))
            bytes.truncate(46 + 40);
        else if (damage == QLatin1String("error page"))
            bytes = "<html><head><title>502 Bad Gateway</title></head><body>The proxy server received an invalid "
                    "response.</body></html>\n";
        const quint32 row = deliver(QStringLiteral("PKG10"), bytes);

        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG10"), false);

        // Nothing of the package is stored or announced, and it is never read again.
        QVERIFY2(capture.contains(log), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
        QVERIFY(m_Sink->m_Events.isEmpty());
        QCOMPARE(rowStatus(row), QString());
        QVERIFY(!QFile::exists(transferFile(QStringLiteral("PKG10"))));
        const QString setAside = transferFile(QStringLiteral("damaged/PKG10"));
        QVERIFY(QFile::exists(setAside));
        QVERIFY(capture.contains(QStringLiteral("damaged message package set aside: \"%1\" spaceID 1").arg(setAside)));
        // The space goes on: it is not taken for one that needs a newer version.
        QVERIFY(!m_Listener->getExcludeList().contains(kSpace));
        QCOMPARE(fatal.size(), 0);
        CMessagePackageBuilder next(kOtherDevice, QStringLiteral("8D2EB1"));
        next.add(eventOf<CEventFileRenamed>());
        const quint32 nextRow = deliver(QStringLiteral("PKG11"), next.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(nextRow, kSpace, QStringLiteral("PKG11"), false);
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {4}));
        QCOMPARE(rowStatus(nextRow), QString());
    }

    void aCancelledListenerThreadUnwinds()
    {
        // The package is a pipe that never brings a byte: the listener blocks inside its slot.
        QDir().mkpath(CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace));
        const QByteArray pipePath = QFile::encodeName(transferFile(QStringLiteral("PIPE1")));
        QCOMPARE(mkfifo(pipePath.constData(), 0600), 0);
        CDownLoadMessageListener* listener = m_Listener.get();
        const auto readPipe = [listener] { listener->onNewMessageFile(57, kSpace, QStringLiteral("PIPE1"), true); };
        // Opening the writing end returns once the listener has opened the reading end.
        const auto waitForListener = [&pipePath] {
            if (open(pipePath.constData(), O_WRONLY) < 0)
                _exit(6);
        };
        QVERIFY(unwindsWhenCancelled(readPipe, waitForListener));
    }

    void namesFromOutsideNeverLeaveTheirFolder()
    {
        // A file beside the transfer-in folder that a crafted name would reach.
        const QString outside = CGlobalData::instance()->getDataPath() + QStringLiteral("victim");
        QFile victim(outside);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        victim.close();
        CMessageCapture capture;
        m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (1, '../../victim', 42)"));
        const quint32 row = single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_transferin")).toUInt();
        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("../../victim"), false);
        QVERIFY(QFile::exists(outside));
        QCOMPARE(rowStatus(row), QString());
        QVERIFY(capture.contains(QStringLiteral("refusing message file name:")));

        // A message whose extended global id is a path: its blob is not written, the other event is stored.
        CMessagePackageBuilder package(kOtherDevice);
        CEventVersionCreated* version = eventOf<CEventVersionCreated>();
        version->setFileInfo(fileInfo(QStringLiteral("a.txt"), 4));
        AClientMessage* message = package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB, "evil");
        package.m_IncludedBlobs.clear();
        message->setExtendedGlobalID(QStringLiteral("../../../victim"), 1);
        package.m_IncludedBlobs.insert(message->getExtendedGlobalID(), "evil");
        package.add(eventOf<CEventFolderCreated>());
        const quint32 second = deliver(QStringLiteral("PKG3"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(second, kSpace, QStringLiteral("PKG3"), false);
        QFile kept(outside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {8}));
        QVERIFY(capture.contains(QStringLiteral("refusing blob id as file name:")));
    }

    void eventsOfAnotherDeviceAreSkipped()
    {
        CMessageCapture capture;
        CMessagePackageBuilder package(kOtherDevice);
        package.add(eventOf<CEventFolderCreated>(QStringLiteral("DEV-C")));
        package.add(eventOf<CEventFileRenamed>());
        const quint32 row = deliver(QStringLiteral("PKG4"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG4"), false);
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {4}));
        QVERIFY(capture.contains(QStringLiteral("skipping event of another device: \"DEV-C\" in package of \"DEV-B\"")));
    }

    void onlyDevicesOfTheSpaceAreHeard_data()
    {
        QTest::addColumn<bool>("announces");
        QTest::addColumn<QList<quint8>>("stored");
        QTest::newRow("a stranger") << false << QList<quint8>();
        // A new member's first package brings its joining; its next one is heard too.
        QTest::newRow("a device joining") << true << QList<quint8> {CEventUserJoined::kClassType, 4, 4};
    }

    void onlyDevicesOfTheSpaceAreHeard()
    {
        QFETCH(bool, announces);
        QFETCH(QList<quint8>, stored);
        CMessageCapture capture;
        const QString stranger = QStringLiteral("DEV-X");
        CMessagePackageBuilder package(stranger);
        if (announces)
            package.add(eventOf<CEventUserJoined>(stranger));
        package.add(eventOf<CEventFileRenamed>(stranger));
        const quint32 row = deliver(QStringLiteral("PKG11"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG11"), false);
        CMessagePackageBuilder next(stranger);
        next.add(eventOf<CEventFileRenamed>(stranger));
        const quint32 nextRow = deliver(QStringLiteral("PKG12"), next.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(nextRow, kSpace, QStringLiteral("PKG12"), false);

        QCOMPARE(m_Sink->m_Events, stored);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")),
                 QString::number(stored.size()));
        // Refused, but kept aside: nothing is lost.
        QCOMPARE(QFile::exists(transferFile(QStringLiteral("damaged/PKG12"))), !announces);
        QCOMPARE(capture.contains(QStringLiteral("package refused: creator \"DEV-X\" is no member device of space 1")),
                 !announces);
    }

    void ownEchoesAreNoNewWork()
    {
        QSignalSpy started(m_Listener.get(), &CDownLoadMessageListener::doEventInStarted);
        CMessagePackageBuilder package(kOwnDevice);
        package.add(eventOf<CEventFolderCreated>(kOwnDevice));
        const quint32 row = deliver(QStringLiteral("PKG5"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG5"), false);
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {8}));
        QCOMPARE(started.size(), 0);
    }

    void externalBlobs()
    {
        QSignalSpy downloads(m_Listener.get(), &CDownLoadMessageListener::doDownLoadBlob);
        CMessagePackageBuilder package(kOtherDevice);
        CEventVersionCreated* missing = eventOf<CEventVersionCreated>();
        missing->setFileInfo(fileInfo(QStringLiteral("big.iso"), 90000));
        package.add(missing, AClientMessage::C_FLAG_EXTERNAL_BLOB);
        CEventVersionCreated* empty = eventOf<CEventVersionCreated>();
        empty->setFileInfo(fileInfo(QStringLiteral("empty.txt"), 0));
        package.add(empty, AClientMessage::C_FLAG_EXTERNAL_BLOB);
        const quint32 row = deliver(QStringLiteral("PKG6"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG6"), false);
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {20, 20}));
        // A missing blob is fetched; a zero-size one is made empty in the archive.
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.first().at(1).toString(), QStringLiteral("7C19A0_1"));
        QCOMPARE(downloads.first().at(3).toLongLong(), qint64(90000));
        QVERIFY(QFileInfo(archiveFile(QStringLiteral("7C19A0_2"))).exists());
        QCOMPARE(QFileInfo(archiveFile(QStringLiteral("7C19A0_2"))).size(), qint64(0));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("2"));
    }

    void aDatabaseFailureKeepsTheWholePackage()
    {
        // The second insertion of the package fails; nothing of it may stay or be announced.
        QVERIFY(m_Database.runSql(QStringLiteral(
            "DELIMITER //\n"
            "CREATE TRIGGER kl2.failSecond BEFORE INSERT ON kl2.tbl_eventin FOR EACH ROW "
            "IF (SELECT COUNT(*) FROM kl2.tbl_eventin) >= 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'full'; "
            "END IF//\nDELIMITER ;\n")));
        CMessagePackageBuilder package(kOtherDevice);
        package.add(eventOf<CEventFolderCreated>());
        package.add(eventOf<CEventFileRenamed>());
        const quint32 row = deliver(QStringLiteral("PKG7"), package.build([this](const QByteArray& plain) {
            return encrypt(plain, m_Key);
        }));
        m_Listener->onNewMessageFile(row, kSpace, QStringLiteral("PKG7"), false);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
        QCOMPARE(rowStatus(row), QStringLiteral("5"));
        QVERIFY(QFile::exists(transferFile(QStringLiteral("PKG7"))));
        QVERIFY(m_Sink->m_Events.isEmpty());

        // With the database well again, the kept package is read at the next start.
        QVERIFY(m_Database.runSql(QStringLiteral("DROP TRIGGER kl2.failSecond")));
        m_Listener->onInitExcludeList();
        QTRY_COMPARE(m_Sink->m_Events, (QList<quint8> {8, 4}));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("2"));
        QCOMPARE(rowStatus(row), QString());
        QVERIFY(!QFile::exists(transferFile(QStringLiteral("PKG7"))));
    }

    void joinDecisions_data()
    {
        QTest::addColumn<bool>("kicked");
        QTest::newRow("invited") << false;
        QTest::newRow("invited, then kicked") << true;
    }

    void joinDecisions()
    {
        QFETCH(bool, kicked);
        const quint32 space = kicked ? 3 : 2;
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceKey = m_Key;
        data.syncState = 1;
        CExternalSpaceController::instance()->setSpace(space, data);
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_space (ID, GlobalID, MarkerID) VALUES (%1, 'GS1', 'MARK-1')").arg(space)));
        QSignalSpy ready(m_Listener.get(), &CDownLoadMessageListener::doReadyToJoinSpace);
        QSignalSpy refused(m_Listener.get(), &CDownLoadMessageListener::doSpaceNotAllowedToJoin);
        QSignalSpy started(m_Listener.get(), &CDownLoadMessageListener::doEventInStarted);
        QSignalSpy downloads(m_Listener.get(), &CDownLoadMessageListener::doDownLoadBlob);

        CMessagePackageBuilder package(kOtherDevice);
        CEventUserInvite* invite = eventOf<CEventUserInvite>();
        invite->setToInviteUserName(QStringLiteral("Anna"));
        invite->setToInviteRegServer(QStringLiteral("reg.example"));
        invite->setToInviteRights(1031);
        package.add(invite);
        if (kicked) {
            CEventUserKicked* kick = eventOf<CEventUserKicked>();
            kick->setToKickUserName(QStringLiteral("anna"));
            kick->setToKickUserId(QStringLiteral("GU-ANNA"));
            package.add(kick);
        }
        CEventVersionCreated* version = eventOf<CEventVersionCreated>();
        version->setFileInfo(fileInfo(QStringLiteral("a.txt"), 500));
        package.add(version, AClientMessage::C_FLAG_EXTERNAL_BLOB);
        CEventUserMarker* marker = eventOf<CEventUserMarker>();
        marker->setMarkerGlobalID(QStringLiteral("MARK-1"));
        marker->setUserType(1);
        package.add(marker);
        QDir().mkpath(CGlobalData::instance()->getTransferInPath(true) + QString::number(space));
        QFile file(CGlobalData::instance()->getTransferInPath(true) + QString::number(space) + QStringLiteral("/PKG8"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(package.build([this](const QByteArray& plain) { return encrypt(plain, m_Key); }));
        file.close();
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_transferin (ID, SpaceID, File, Status) VALUES (80, %1, 'PKG8', 42)").arg(space)));

        m_Listener->onNewMessageFile(80, space, QStringLiteral("PKG8"), false);

        const int stored = kicked ? 3 : 2;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*), MIN(Flags), MAX(Flags) FROM kl2.tbl_eventin")),
                 QStringLiteral("%1\t2\t2").arg(stored));
        QCOMPARE(started.size(), stored);
        QCOMPARE(downloads.size(), 0);
        QCOMPARE(ready.size(), kicked ? 0 : 1);
        QCOMPARE(refused.size(), kicked ? 1 : 0);
        if (!kicked)
            QCOMPARE(ready.first().at(1).value<CRightMap::ERightFlags>(), CRightMap::ERightFlags(1031));
        // The marker itself is never stored.
        QVERIFY(!m_Sink->m_Events.contains(16));
    }

    void aBlobRestoredFromAPackage()
    {
        CMessagePackageBuilder package(kOtherDevice);
        for (const QByteArray& content : {QByteArray("one"), QByteArray("two"), QByteArray("six")}) {
            CEventVersionCreated* version = eventOf<CEventVersionCreated>();
            version->setFileInfo(fileInfo(QStringLiteral("v.txt"), 3));
            package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB, content);
        }
        const QString wanted = QStringLiteral("7C19A0_2");
        QDir().mkpath(CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace));
        QFile file(transferFile(wanted));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(package.build([this](const QByteArray& plain) { return encrypt(plain, m_Key); }));
        file.close();

        m_Listener->onNewMessageFile(55, kSpace, wanted, true);

        for (int i = 1; i <= 3; ++i)
            QVERIFY(QFileInfo::exists(archiveFile(QStringLiteral("7C19A0_%1").arg(i))));
        QCOMPARE(m_Sink->m_Events, (QList<quint8> {59}));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("1"));
        QVERIFY(!QFile::exists(transferFile(wanted)));
    }

    void aRestoreThatCannotWriteReportsNothing()
    {
        CMessagePackageBuilder package(kOtherDevice);
        CEventVersionCreated* version = eventOf<CEventVersionCreated>();
        version->setFileInfo(fileInfo(QStringLiteral("v.txt"), 3));
        package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB, "one");
        const QString wanted = QStringLiteral("7C19A0_1");
        QDir().mkpath(CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace));
        QFile file(transferFile(wanted));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(package.build([this](const QByteArray& plain) { return encrypt(plain, m_Key); }));
        file.close();
        // A plain file stands where the blob's folder belongs: nothing can be written there, not even by root.
        const QString folder = CArchiveManager::getBlobPath(kSpaceGlobalID, wanted, true, false);
        QDir().mkpath(QFileInfo(folder.chopped(1)).path());
        QFile blocker(folder.chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_Listener->onNewMessageFile(56, kSpace, wanted, true);
        QVERIFY(m_Sink->m_Events.isEmpty());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("0"));
    }

    void uploadedPackages()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_transferout (ID, SpaceID, Type, Status, File) VALUES (9, 1, 42, 777, 'AB_C');"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID) VALUES (1, 1, 'a', '/', 'F1'), (2, 1, 'b', '/x/', 'F2');"
            "INSERT INTO kl2.tbl_version (SpaceID, FileID, GlobalID) VALUES (1, 1, 'AB_C_1M'), (1, 2, 'AB_C_2'), "
            "(1, 2, 'AB_C_3M'), (1, 1, 'ABXC_1M'), (2, 1, 'AB_C_9M')")));
        m_Listener->onMessageFileUploaded(9, 1, QStringLiteral("AB_C"));
        // Only this package's versions of the space, by their literal prefix, and only those ending in "M".
        QCOMPARE(m_Sink->m_History, (QList<quint8> {60, 60}));
        QCOMPARE(m_Sink->m_HistoryVersions, (QStringList {QStringLiteral("AB_C_1M"), QStringLiteral("AB_C_3M")}));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout")), QStringLiteral("0"));
        QVERIFY(m_Sink->m_Events.isEmpty());

        CMessageCapture capture;
        m_Listener->onMessageFileUploaded(9, 1, QStringLiteral("AB_C"));
        QVERIFY(capture.contains(QStringLiteral("uploadPackageExists failed \"AB_C\" spaceID 1")));
        QCOMPARE(m_Sink->m_History.size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CDownLoadMessageListener)
#include "tst_CDownLoadMessageListener.moc"
