// A version's content from the archive put in the file's place through the
// exchange folders: recorded as on disk with the file's new file-system id;
// local work (another size or modification time) left alone unless the space
// is read-only; a missing blob asked for again; a broken blob set aside and
// reported. No plain content stays in the exchange folder.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CSyncTestFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

#include <sys/stat.h>

namespace
{
const QDateTime kCreated = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
const QDateTime kVersionTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
const QDateTime kOnDiskTime = QDateTime(QDate(2023, 1, 1), QTime(0, 0, 0), Qt::UTC);
const QByteArray kContent = QByteArray("the member's new content, ").repeated(100);
} // namespace

class tst_CFSJobSynchronizerExchange : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;
    QByteArray m_Key;
    bool m_Compressed = false;
    QString m_Blob;

    QString target() const { return m_Fixture.rootOf(1) + QStringLiteral("a.txt"); }

    void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exchange(bool& delay, CBlobConverter::TConvertError& error, bool update, const QDateTime& onDiskTime,
                  qint64 onDiskSize)
    {
        quint32 space = 1;
        delay = false;
        error = CBlobConverter::eNone;
        return m_Job->exchangeCurrentVersionInFS(space, QStringLiteral("G1"), QStringLiteral("FA"),
                                                 QStringLiteral("V1"), QStringLiteral("DEV0001"), delay, error,
                                                 m_Fixture.rootOf(1), QStringLiteral("/"), QStringLiteral("a.txt"),
                                                 m_Key, m_Compressed, kCreated, kVersionTime, onDiskTime, onDiskSize,
                                                 update);
    }

    bool exchangeFolderEmpty() const
    {
        return QDir(m_Fixture.rootOf(1) + QStringLiteral(".korvalune/.xchgIn"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            .isEmpty();
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        QVERIFY(QDir(m_Fixture.rootOf(1)).mkpath(QStringLiteral(".korvalune/.xchgIn")));
        QVERIFY(QDir(m_Fixture.rootOf(1)).mkpath(QStringLiteral(".korvalune/.xchgOut")));
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags, CurrentVersionID) VALUES "
            "(10, 1, 'a.txt', '/', 'FA', 0, 101);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
            "(101, 1, 10, 'V1', 1, 8);")));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());

        const QString source = m_Fixture.basePath() + QStringLiteral("/source");
        writeFile(source, kContent, kVersionTime);
        m_Blob = CArchiveManager::getBlobPath(QStringLiteral("G1"), QStringLiteral("V1"), true, true)
                 + QStringLiteral("V1");
        QFile::remove(m_Blob);
        QFile::remove(m_Blob + QStringLiteral("_corrupted"));
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        m_Key.clear();
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.fileToBlob(source, m_Blob, m_Key, iv, m_Compressed, size, true));
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void contentIsPutInPlaceAndRecorded()
    {
        writeFile(target(), "old", kOnDiskTime);
        bool delay = true;
        CBlobConverter::TConvertError error;
        QVERIFY(exchange(delay, error, true, kOnDiskTime, 3));
        QCOMPARE(readFile(target()), kContent);
        QCOMPARE(QFileInfo(target()).lastModified().toUTC(), kVersionTime);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CurrentVersionInFSID FROM kl2.tbl_file WHERE ID = 10")),
                 QStringLiteral("101"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(target()).constData(), &info), 0);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT FSID FROM kl2.tbl_file WHERE ID = 10")).toULongLong(),
                 quint64(info.st_ino));
        QVERIFY(exchangeFolderEmpty());
    }

    void localWorkIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another size") << QByteArray("local edit, longer") << kOnDiskTime << false << true;
        QTest::newRow("same size, edited later") << QByteArray("old") << kOnDiskTime.addSecs(90) << false << true;
        QTest::newRow("unchanged since recorded") << QByteArray("old") << kOnDiskTime << false << false;
        QTest::newRow("read-only space") << QByteArray("local edit, longer") << kOnDiskTime << true << false;
    }

    void localWorkIsLeftAlone()
    {
        QFETCH(QByteArray, local);
        QFETCH(QDateTime, modified);
        QFETCH(bool, readOnly);
        QFETCH(bool, kept);
        if (readOnly)
            m_Queue->addReadOnlySpace(1);
        writeFile(target(), local, modified);
        bool delay = false;
        CBlobConverter::TConvertError error;
        QVERIFY(exchange(delay, error, true, kOnDiskTime, 3));
        QCOMPARE(readFile(target()), kept ? local : kContent);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT IFNULL(CurrentVersionInFSID, 0) FROM kl2.tbl_file WHERE ID = 10")),
                 kept ? QStringLiteral("0") : QStringLiteral("101"));
    }

    void missingBlobIsAskedForAgain()
    {
        QVERIFY(QFile::remove(m_Blob));
        QSignalSpy requests(m_Job.get(), &CFSJobSynchronizer::doReDownloadBlob);
        bool delay = true;
        CBlobConverter::TConvertError error;
        QVERIFY(!exchange(delay, error, true, QDateTime(), 0));
        QVERIFY(!delay);
        QCOMPARE(int(error), int(CBlobConverter::eSourceMissing));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags FROM kl2.tbl_version WHERE ID = 101")), QStringLiteral("0"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(1).toString(), QStringLiteral("V1"));
        QVERIFY(!QFile::exists(target()));
    }

    void brokenBlobIsSetAside()
    {
        {
            QFile blob(m_Blob);
            QVERIFY(blob.open(QIODevice::ReadWrite));
            blob.seek(blob.size() / 2);
            blob.write("this is no cipher text at all");
        }
        QStringList notes;
        connect(m_Job.get(), &CFSJobSynchronizer::newHistoryEvent, this, [&notes](AEvent* event) {
            notes << QString::number(event->getClassType());
            IGuardedEmit::releaseConnection(event);
        });
        bool delay = true;
        CBlobConverter::TConvertError error;
        QVERIFY(!exchange(delay, error, true, QDateTime(), 0));
        QVERIFY(!delay);
        QVERIFY(error == CBlobConverter::eDecryptionFailed || error == CBlobConverter::eDecompressionFailed);
        QVERIFY(QFile::exists(m_Blob + QStringLiteral("_corrupted")));
        QVERIFY(!QFile::exists(m_Blob));
        QCOMPARE(notes, QStringList{QStringLiteral("68")});
        QVERIFY(!QFile::exists(target()));
        QVERIFY(exchangeFolderEmpty());
    }

    void withoutUpdateNothingIsRecorded()
    {
        bool delay = false;
        CBlobConverter::TConvertError error;
        QVERIFY(exchange(delay, error, false, QDateTime(), 0));
        QCOMPARE(readFile(target()), kContent);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT IFNULL(CurrentVersionInFSID, 0) FROM kl2.tbl_file WHERE ID = 10")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerExchange)
#include "tst_CFSJobSynchronizerExchange.moc"
