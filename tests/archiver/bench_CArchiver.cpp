// How fast local changes become stored outgoing events through the real
// watcher, rule engine and archiver: many new files of 100 KB and one large
// file, from the change on disk to the last stored event, and the blob bytes
// per second beside the converter's own figure for the same large file.
// KL_BENCH_ARCHIVER_FILES and KL_BENCH_ARCHIVER_LARGE_MB set the sizes
// (defaults 100 files and 20 MB; the full run is 1000 and 200).

#include <QtTest>

#include <QElapsedTimer>
#include <cstdio>

#include "CBenchSize.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "cryptography/CEncryptionSettings.h"
#include "support/CArchiverPipeline.h"
#include "support/CArchiverSpace.h"

namespace
{
int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (int i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}
} // namespace

class bench_CArchiver : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CArchiverSpace m_Space;
    CArchiverPipeline m_Pipeline;

    int events() const { return CArchiverSpace::query(m_Database, "SELECT COUNT(*) FROM kl2.tbl_eventout").toInt(); }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY(CArchiverPipeline::copyRuleFiles());
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Space.prepare(m_Database));
        QVERIFY(m_Pipeline.start(m_Space, 30000));
    }

    void cleanupTestCase()
    {
        m_Pipeline.stop();
        m_Database.stop();
    }

    void manySmallFiles()
    {
        const int files = setting("KL_BENCH_ARCHIVER_FILES", int(CBenchSize::pick(100, 10)));
        const QByteArray bytes = noise(100 * 1024, 1);
        QVERIFY(QDir(m_Space.root()).mkpath(QStringLiteral("many")));
        QTest::qWait(500);
        const int before = events();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < files; ++i)
            QVERIFY(m_Space.write(QStringLiteral("many/f%1.bin").arg(i), bytes));
        QTRY_VERIFY_WITH_TIMEOUT(events() >= before + files, 600000);
        const double seconds = timer.elapsed() / 1000.0;
        std::printf("RESULT %d files of 100 KB: %.2f s from the first write to the last stored event, %.1f files/s, %.2f MB/s\n",
              files, seconds, files / seconds, files * 0.1 / seconds);
        std::fflush(stdout);
    }

    void oneLargeFile()
    {
        const int megabytes = setting("KL_BENCH_ARCHIVER_LARGE_MB", int(CBenchSize::pick(20, 2)));
        const QByteArray chunk = noise(1024 * 1024, 2);
        const QString path = m_Space.absolute(QStringLiteral("large.bin"));
        const int before = events();
        QElapsedTimer timer;
        timer.start();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < megabytes; ++i)
                QVERIFY(file.write(chunk) == chunk.size());
        }
        QTRY_VERIFY_WITH_TIMEOUT(events() > before, 600000);
        const double seconds = timer.elapsed() / 1000.0;
        const qint64 blobBytes = QFileInfo(CArchiveManager::getSpacePreArchivPath(CArchiverSpace::kSpaceID, true, false) +
                                           CArchiverSpace::query(m_Database, "SELECT MAX(ID) FROM kl2.tbl_version"))
                                     .size();

        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        QByteArray key = CArchiverSpace::key();
        QByteArray iv;
        bool compressed = false;
        qint64 size = 0;
        QElapsedTimer direct;
        direct.start();
        QVERIFY(converter.fileToBlob(path, path + QStringLiteral(".blob"), key, iv, compressed, size, true));
        const double converterSeconds = direct.elapsed() / 1000.0;
        QFile::remove(path + QStringLiteral(".blob"));
        std::printf("RESULT one file of %d MB: %.2f s from the write to the stored event, blob %.1f MB/s through the archiver "
              "(the converter alone: %.1f MB/s)\n",
              megabytes, seconds, blobBytes / 1048576.0 / seconds, size / 1048576.0 / converterSeconds);
        std::fflush(stdout);
    }
};

QTEST_GUILESS_MAIN(bench_CArchiver)
#include "bench_CArchiver.moc"
