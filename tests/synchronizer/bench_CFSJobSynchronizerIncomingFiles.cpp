// Throughput of other members' new files and of putting a content in place:
// creation events applied per second (placeholder on disk, file and version
// rows) and the exchange of one large content from the archive in MB/s.
// KL_BENCH_SYNC_CREATIONS sets the number of files (1000 when unset) and
// KL_BENCH_SYNC_BLOB_MB the content's size (50 when unset).

#include <QtTest>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include "CBenchSize.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/logging/CLogLevelGate.h"

namespace
{
const QDateTime kTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

int setting(const char* name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

CEventFirstFileCreated* creation(int index, qint64 size)
{
    auto* event = new CEventFirstFileCreated();
    auto* info = new CEventFileInfo();
    info->setFilePath(QStringLiteral("/"));
    info->setFileName(QStringLiteral("file%1.dat").arg(index));
    info->setFileSize(size);
    info->setFileTimeStamp(kTime);
    info->setModificationTimeStamp(kTime);
    event->setFileInfo(info);
    event->setSpaceID(1);
    event->setGlobalSpaceID(QStringLiteral("G1"));
    event->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
    event->setFileId(QStringLiteral("V%1").arg(index));
    event->setFileGlobalID(QStringLiteral("F%1").arg(index));
    event->setParentId(QStringLiteral("ROOT1"));
    return event;
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}
} // namespace

class bench_CFSJobSynchronizerIncomingFiles : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;

    QString root() const { return m_Fixture.rootOf(1); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError()));
        // Only warnings and worse, as a user's log would be kept.
        CLogLevelGate::setWriterLevel(3);
    }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        QVERIFY(QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgIn")));
        QVERIFY(QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgOut")));
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags, CurrentVersionInFSID) VALUES "
            "(1, 1, '/', '', 'ROOT1', 1, 4294967295)")));
    }

    void cleanupTestCase()
    {
        CLogLevelGate::reset();
        m_Fixture.stop();
    }

    void creationEventsPerSecond()
    {
        const int count = setting("KL_BENCH_SYNC_CREATIONS", int(CBenchSize::pick(1000, 50)));
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        QList<CEventFirstFileCreated*> events;
        for (int index = 0; index < count; ++index) {
            events << creation(index, 1000);
            m_Fixture.storeRow(events.last());
        }
        QElapsedTimer timer;
        timer.start();
        int applied = 0;
        for (CEventFirstFileCreated* event : qAsConst(events))
            applied += job.processCreateFileEvent(event) ? 1 : 0;
        const qint64 ms = qMax<qint64>(1, timer.elapsed());
        QCOMPARE(applied, count);
        QCOMPARE(QDir(root()).entryList(QStringList{QStringLiteral("*.korvalune")}, QDir::Files).size(), count);
        qInfo().noquote() << QStringLiteral("%1 creations (placeholder and rows) in %2 ms, %3 creations/s")
                                 .arg(count)
                                 .arg(ms)
                                 .arg(qint64(count) * 1000 / ms);
    }

    void exchangeMegabytesPerSecond()
    {
        const int megabytes = setting("KL_BENCH_SYNC_BLOB_MB", int(CBenchSize::pick(50, 2)));
        const QString source = m_Fixture.basePath() + QStringLiteral("/bench_source");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray chunk(1024 * 1024, Qt::Uninitialized);
            for (int mb = 0; mb < megabytes; ++mb) {
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                                      chunk.size() / int(sizeof(quint32)));
                QCOMPARE(file.write(chunk), qint64(chunk.size()));
            }
        }
        const QString blob = CArchiveManager::getBlobPath(QStringLiteral("G1"), QStringLiteral("V0"), true, true)
                             + QStringLiteral("V0");
        QFile::remove(blob);
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        QByteArray key;
        QByteArray iv;
        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(converter.fileToBlob(source, blob, key, iv, compressed, blobSize, true));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = root();
        data.spaceKey = key;
        CExternalSpaceController::instance()->setSpace(1, data);

        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        CEventFirstFileCreated* create = creation(0, qint64(megabytes) * 1024 * 1024);
        create->getFileInfo()->setCompressed(compressed);
        m_Fixture.storeRow(create);
        QVERIFY(job.processCreateFileEvent(create));

        auto* finished = new CEventDownloadFinished();
        finished->setSpaceID(1);
        finished->setGlobalSpaceID(QStringLiteral("G1"));
        finished->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
        finished->setVersionId(QStringLiteral("V0"));
        m_Fixture.storeRow(finished);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(job.processDownloadFinishedEvent(finished));
        const qint64 ms = qMax<qint64>(1, timer.elapsed());
        QCOMPARE(digestOf(root() + QStringLiteral("file0.dat")), digestOf(source));
        qInfo().noquote() << QStringLiteral("%1 MB put in place from the archive in %2 ms, %3 MB/s")
                                 .arg(megabytes)
                                 .arg(ms)
                                 .arg(double(megabytes) * 1000.0 / double(ms), 0, 'f', 1);
        QFile::remove(source);
        QFile::remove(blob);
        QFile::remove(root() + QStringLiteral("file0.dat"));
    }
};

QTEST_GUILESS_MAIN(bench_CFSJobSynchronizerIncomingFiles)
#include "bench_CFSJobSynchronizerIncomingFiles.moc"
