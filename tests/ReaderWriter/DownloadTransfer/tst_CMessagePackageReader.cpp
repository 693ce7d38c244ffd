#include <QtTest>

#include "CMessageCapture.h"
#include "cancelledThread.h"
#include "CMessagePackageBuilder.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/DownloadTransfer/CMessagePackageReader.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

namespace
{
const auto kPlain = [](const QByteArray& body) { return body; };

CEventVersionCreated* versionEvent(qint64 size)
{
    CEventVersionCreated* event = new CEventVersionCreated();
    CEventFileInfo* info = new CEventFileInfo();
    info->setFileName(QStringLiteral("a.txt"));
    info->setArchiveSizeInBytes(size);
    event->setFileInfo(info);
    return event;
}

struct TRead
{
    int messages = 0;
    int blobs = 0;
    bool newer = false;
};

// Reads a package with the identity as encryption; `decrypts` false makes every body undecryptable.
class CReading
{
public:
    explicit CReading(const QByteArray& file, bool decrypts = true, int keepGoingCalls = -1)
        : m_File(file)
        , m_Stream(m_File)
        , m_Reader(
              9,
              [decrypts](const QByteArray& body, QByteArray& plain) {
                  plain = body;
                  return decrypts;
              },
              [this, keepGoingCalls] { return keepGoingCalls < 0 || m_Calls++ < keepGoingCalls; })
    {
    }
    int readMessages() { return m_Reader.readMessages(m_Stream); }
    int readBlobs() { return m_Reader.readBlobs(m_Stream, QStringLiteral("PKG"), 17); }
    CMessagePackageReader& reader() { return m_Reader; }

private:
    QByteArray m_File;
    QDataStream m_Stream;
    int m_Calls = 0;
    CMessagePackageReader m_Reader;
};
} // namespace

class tst_CMessagePackageReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("DEV-A")); }

    void aPackageWithAnIncludedBlob()
    {
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.add(new CEventFolderCreated());
        package.add(versionEvent(3), AClientMessage::C_FLAG_INCLUDED_BLOB, "abc");
        package.add(versionEvent(9), AClientMessage::C_FLAG_EXTERNAL_BLOB);
        CReading reading(package.build(kPlain));
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eRead));
        QCOMPARE(reading.readBlobs(), int(CMessagePackageReader::eRead));
        CMessagePackageReader& reader = reading.reader();
        QCOMPARE(reader.getCreator(), QStringLiteral("DEV-A"));
        QCOMPARE(reader.getMessages().size(), 3);
        for (AClientMessage* message : reader.getMessages()) {
            QCOMPARE(message->getSpaceID(), 9u);
            QCOMPARE(message->getRelatedEvent()->getSpaceID(), 9u);
        }
        QCOMPARE(reader.getIncludedBlobIDs(), QStringList {QStringLiteral("7C19A0_2")});
        QCOMPARE(reader.getBlobs().value(QStringLiteral("7C19A0_2")), QByteArray("abc"));
    }

    void blobsPairWithTheIdsInStringOrder()
    {
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        for (int i = 1; i <= 12; ++i)
            package.add(versionEvent(1), AClientMessage::C_FLAG_INCLUDED_BLOB, QByteArray(1, char('a' + i)));
        const QByteArray file = package.build(kPlain);
        CReading reading(file);
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eRead));
        QCOMPARE(reading.reader().getIncludedBlobIDs().mid(0, 5),
                 (QStringList {QStringLiteral("7C19A0_1"), QStringLiteral("7C19A0_10"), QStringLiteral("7C19A0_11"),
                               QStringLiteral("7C19A0_12"), QStringLiteral("7C19A0_2")}));
        QCOMPARE(reading.readBlobs(), int(CMessagePackageReader::eRead));
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(reading.reader().getBlobs().value(QStringLiteral("7C19A0_%1").arg(i)), QByteArray(1, char('a' + i)));
    }

    void anEmptyPackage()
    {
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        CReading reading(package.build(kPlain));
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eRead));
        QCOMPARE(reading.readBlobs(), int(CMessagePackageReader::eRead));
        QVERIFY(reading.reader().getMessages().isEmpty());
    }

    void aBodyThatDoesNotDecryptIsKept()
    {
        CMessageCapture capture;
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.add(new CEventFolderCreated());
        CReading reading(package.build(kPlain), false);
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eKept));
        QVERIFY(!reading.reader().needsNewerReader());
        QVERIFY(capture.contains(QStringLiteral("failed to decrypt messages ...")));
    }

    void anotherCryptVersionNeedsANewerReader()
    {
        CMessageCapture capture;
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.m_CryptVersion = QStringLiteral("VERSION_1001");
        CReading reading(package.build(kPlain));
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eKept));
        QVERIFY(reading.reader().needsNewerReader());
        QVERIFY(capture.contains(QStringLiteral("invalid DataStream. cryptVersion: VERSION_1001 creator: DEV-A")));
    }

    void aZeroLengthFileIsDropped()
    {
        CMessageCapture capture;
        CReading reading {QByteArray()};
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eRead));
        QCOMPARE(reading.readBlobs(), int(CMessagePackageReader::eDropped));
        QVERIFY(!reading.reader().needsNewerReader());
        const QStringList lines = capture.messages(QtCriticalMsg);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(QStringLiteral("invalid DataStream. cryptVersion:  creator:  msgCount: 0 spaceID: 9")));
        QVERIFY(lines[1].endsWith(QStringLiteral("Damaged Message --> Skipping")));
        QVERIFY(lines[2].endsWith(
            QStringLiteral("Different filecount in Message or corrupt stream! removing msgDBEntry:  PKG 17")));
    }

    void damagedHeadersAreDamageNotANewerFormat_data()
    {
        QTest::addColumn<QByteArray>("file");
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.add(new CEventFolderCreated());
        package.add(versionEvent(3), AClientMessage::C_FLAG_INCLUDED_BLOB, "abc");
        const QByteArray whole = package.build(kPlain);
        // Creator (4 + 10 bytes), count (4), crypt version (4 + 24): the body starts at byte 46.
        QTest::newRow("cut after the count") << whole.left(20);
        QTest::newRow("cut inside the crypt version") << whole.left(30);
        QTest::newRow("cut before the body") << whole.left(46);
        QTest::newRow("cut inside the body") << whole.left(60);
        QTest::newRow("error page") << QByteArray("<html><body><h1>404 Not Found</h1>The requested URL was not found "
                                                  "on this server.</body></html>\n");
        QByteArray odd;
        {
            QDataStream stream(&odd, QIODevice::WriteOnly);
            stream << QStringLiteral("DEV-A") << qint32(1) << QStringLiteral("VERSION_1000abc");
        }
        QTest::newRow("crypt version of no known form") << odd + whole.mid(46);
        QByteArray negative = whole;
        negative[14 + 3] = char(0xFF);
        negative[14] = char(0xFF);
        QTest::newRow("negative message count") << negative;
    }

    void damagedHeadersAreDamageNotANewerFormat()
    {
        QFETCH(QByteArray, file);
        CMessageCapture capture;
        CReading reading(file);
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eDamaged));
        QVERIFY(!reading.reader().needsNewerReader());
        QVERIFY(reading.reader().getMessages().isEmpty());
        QVERIFY2(capture.contains(QStringLiteral("Damaged Message --> Skipping")),
                 qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

    void randomBytesAreNeverTakenForANewerFormat()
    {
        // Whatever a broken download or a wrong answer hands in, only a header that
        // reads whole and names a version of the package form asks for a newer reader.
        QRandomGenerator random(20261217);
        CMessageCapture capture;
        for (int i = 0; i < 2000; ++i) {
            QByteArray file(1 + int(random.bounded(400)), Qt::Uninitialized);
            for (char& byte : file)
                byte = char(random.bounded(256));
            CReading reading(file);
            const int result = reading.readMessages();
            QVERIFY2(!reading.reader().needsNewerReader(), qPrintable(file.toHex()));
            QVERIFY2(result != CMessagePackageReader::eKept, qPrintable(file.toHex()));
        }
    }

    void inconsistentBlobSectionsAreDropped_data()
    {
        QTest::addColumn<qint32>("blobCount");
        QTest::addColumn<int>("truncate");
        QTest::newRow("count above the blobs") << 3 << 0;
        QTest::newRow("count below the ids") << 1 << 0;
        QTest::newRow("truncated blob") << -1 << 2;
    }

    void inconsistentBlobSectionsAreDropped()
    {
        QFETCH(qint32, blobCount);
        QFETCH(int, truncate);
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.add(versionEvent(4), AClientMessage::C_FLAG_INCLUDED_BLOB, "blob");
        package.add(versionEvent(4), AClientMessage::C_FLAG_INCLUDED_BLOB, "more");
        package.m_BlobCount = blobCount;
        QByteArray file = package.build(kPlain);
        file.chop(truncate);
        CMessageCapture capture;
        CReading reading(file);
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eRead));
        QCOMPARE(reading.readBlobs(), int(CMessagePackageReader::eDropped));
        QVERIFY(reading.reader().getBlobs().isEmpty());
        QVERIFY(capture.contains(QStringLiteral("Different filecount in Message or corrupt stream!")));
    }

    void theSameIdTwiceExpectsOneBlob()
    {
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.add(versionEvent(1), AClientMessage::C_FLAG_INCLUDED_BLOB, "x");
        AClientMessage* second = package.add(versionEvent(1), AClientMessage::C_FLAG_INCLUDED_BLOB, "y");
        second->setExtendedGlobalID(package.m_PackageID, 1);
        package.m_BlobCount = 2;
        CMessageCapture capture;
        CReading reading(package.build(kPlain));
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eRead));
        QVERIFY(capture.contains(QStringLiteral("same global id twice in a packet. \"7C19A0_1\" (7C19A0_1)")));
        QCOMPARE(reading.reader().getIncludedBlobIDs().size(), 1);
        QCOMPARE(reading.readBlobs(), int(CMessagePackageReader::eDropped));
    }

    void bodiesThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("result");
        QByteArray newerClass;
        {
            QDataStream stream(&newerClass, QIODevice::WriteOnly);
            stream << qint32(1001) << quint8(0x41) << quint8(30);
        }
        QByteArray fileInfo;
        {
            CEventFileInfo info;
            ASerializeFactory().serializeToByteArray(&info, &fileInfo);
        }
        QByteArray withoutEvent;
        {
            CMessagePackageBuilder package(QStringLiteral("DEV-A"));
            package.add(new CEventFolderCreated())->setRelatedEvent(nullptr);
            withoutEvent = package.plainBody();
        }
        QByteArray oneMessage;
        {
            CMessagePackageBuilder package(QStringLiteral("DEV-A"));
            package.add(new CEventFolderCreated());
            oneMessage = package.plainBody();
        }
        // A folder-created message whose event holds, where its first value stands, ...
        const QByteArray eventStart = QByteArray::fromHex("000003E8411E" "000003E84108" "FFFFFFFFFF00");
        const int kept = CMessagePackageReader::eKept;
        const int damaged = CMessagePackageReader::eDamaged;
        // Only a format this reader does not know waits for an update; damage is damage.
        QTest::newRow("newer class") << newerClass << 1 << true << QStringLiteral("stream is newer version") << kept;
        QTest::newRow("not a message") << fileInfo << 1 << false << QStringLiteral("Failed to cast message") << damaged;
        QTest::newRow("message without event") << withoutEvent << 1 << false << QStringLiteral("no relatedEvent")
                                               << damaged;
        QTest::newRow("null object") << QByteArray::fromHex("FFFFFFFFFF00") << 1 << false
                                     << QStringLiteral("Failed to deserialize message") << damaged;
        QTest::newRow("odd-length string") << eventStart + QByteArray::fromHex("2800000003616263") << 1 << false
                                           << QStringLiteral("Corrupt value in stream!") << damaged;
        QTest::newRow("oversized list count") << eventStart + QByteArray::fromHex("2C7FFFFFFF") << 1 << false
                                              << QStringLiteral("List count exceeds the stream!") << damaged;
        QTest::newRow("unexpected nested class") << QByteArray::fromHex("000003E8411E" "00000004411C") << 1 << false
                                                 << QStringLiteral("Parsed ClassType is not expected here!")
                                                 << damaged;
        // The bytes past the end of the body read as a frame of an unknown marker.
        QTest::newRow("more messages counted than the body holds")
            << oneMessage << 2 << false << QStringLiteral("stream is newer version") << damaged;
    }

    void bodiesThatCannotBeRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint32, count);
        QFETCH(bool, newer);
        QFETCH(QString, log);
        QFETCH(int, result);
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.m_MessageCount = count;
        CMessageCapture capture;
        CReading reading(package.build([&body](const QByteArray&) { return body; }));
        QCOMPARE(reading.readMessages(), result);
        QCOMPARE(reading.reader().needsNewerReader(), newer);
        QVERIFY2(capture.contains(log), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        QVERIFY(capture.contains(QStringLiteral("error restoring message packet ...")));
    }

    void aCancelledThreadUnwindsThroughTheReader()
    {
        // The body's reads block until the reading thread is cancelled.
        class CBlockingDevice : public QIODevice
        {
        public:
            explicit CBlockingDevice(int inside)
                : m_Inside(inside)
            {
                open(QIODevice::ReadOnly);
            }
            bool isSequential() const override { return true; }

        protected:
            qint64 readData(char*, qint64) override
            {
                const char byte = 1;
                if (::write(m_Inside, &byte, 1) != 1)
                    _exit(4);
                for (;;)
                    pause();
            }
            qint64 writeData(const char*, qint64) override { return -1; }

        private:
            int m_Inside;
        };
        int inside[2];
        QCOMPARE(pipe(inside), 0);
        CBlockingDevice device(inside[1]);
        QDataStream body(&device);
        CMessagePackageReader reader(
            9, [](const QByteArray&, QByteArray&) { return true; }, [] { return true; });
        QVERIFY(unwindsWhenCancelled([&reader, &body] { reader.readBodyMessages(body, 1); },
                                     [&inside] {
                                         char byte = 0;
                                         if (::read(inside[0], &byte, 1) != 1)
                                             _exit(5);
                                     }));
        close(inside[0]);
        close(inside[1]);
    }

    void aStopBetweenTwoMessages()
    {
        CMessagePackageBuilder package(QStringLiteral("DEV-A"));
        package.add(new CEventFolderCreated());
        package.add(new CEventFolderCreated());
        CReading reading(package.build(kPlain), true, 1);
        QCOMPARE(reading.readMessages(), int(CMessagePackageReader::eStopped));
        QCOMPARE(reading.reader().getMessages().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CMessagePackageReader)
#include "tst_CMessagePackageReader.moc"
