// Two large files of one size and one file-system id are compared a chunk at
// a time: the memory the comparison needs does not grow with the files.
// KL_SCAN_LARGE_MB sets the size (300 MB unless told).

#include <QtTest>

#include "CBenchSize.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CRightMap.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "scanner/CScanJobWorker.h"
#include "support/CScanSpace.h"

namespace
{
// The process's peak resident size in kB since the last reset.
qint64 peakKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
} // namespace

class bench_CScanJobWorkerLargeFile : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CScanSpace m_Space;

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void byteComparisonInChunks()
    {
        const qint64 megabytes = qEnvironmentVariableIsSet("KL_SCAN_LARGE_MB")
                                     ? qEnvironmentVariableIntValue("KL_SCAN_LARGE_MB")
                                     : CBenchSize::pick(300, 10);
        const QByteArray key(32, 'k');
        {
            QFile file(m_Space.absolute("large.bin"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray block(1024 * 1024, Qt::Uninitialized);
            quint32 seed = 7;
            for (qint64 i = 0; i < megabytes; ++i) {
                for (int b = 0; b < block.size(); b += 4) {
                    seed = seed * 1664525u + 1013904223u;
                    memcpy(block.data() + b, &seed, 4);
                }
                QCOMPARE(file.write(block), qint64(block.size()));
            }
        }
        QVERIFY(m_Database.runSql(CScanSpace::spaceSql() + m_Space.treeSql()));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("SPACE1");
        data.spaceKey = key;
        data.rootPath = m_Space.root();
        data.rights = CRightMap::eFileChange;
        CExternalSpaceController::instance()->setSpace(CScanSpace::kSpaceID, data);

        CScanJobWorker worker(nullptr, nullptr);
        QList<CKLFileInfo> rows;
        QVERIFY(worker.getDBFileSystemAPI()->getAllFilesForEqualize(CScanSpace::kSpaceID, rows));
        QCOMPARE(rows.size(), 1);
        const QString versionID = QStringLiteral("V%1").arg(rows.first().m_FileID);
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        QByteArray usedKey = key;
        QByteArray iv;
        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(converter.fileToBlob(m_Space.absolute("large.bin"),
                                     CArchiveManager::getBlobPath("SPACE1", versionID, true, true) + versionID,
                                     usedKey, iv, compressed, blobSize, true));
        rows.first().m_VersionFlag4 = compressed;
        bool ok = false;
        const CKLFileInfo disk = CKLFileInfo::fromQFileInfo(QFileInfo(m_Space.absolute("large.bin")), m_Space.root(), &ok);
        const QString folder = CScanJobWorker::compareFolderFor(CScanSpace::kSpaceID);
        QVERIFY(QDir().mkpath(folder));

        resetPeak();
        const qint64 before = peakKB();
        QElapsedTimer timer;
        timer.start();
        const bool equal = worker.byteCompareFiles(CScanSpace::kSpaceID, "SPACE1", key, m_Space.root(), folder, disk,
                                                   rows.first());
        const qint64 elapsed = timer.elapsed();
        const qint64 growthKB = peakKB() - before;
        qInfo().noquote() << QStringLiteral("byte comparison of %1 MB: %2 ms, peak resident size grew by %3 MB")
                                 .arg(megabytes).arg(elapsed).arg(growthKB / 1024);
        QVERIFY(equal);
        QVERIFY2(growthKB < 128 * 1024, qPrintable(QString::number(growthKB)));
        // The decrypted copy is gone as soon as the comparison ends.
        QVERIFY(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QDir(folder).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(bench_CScanJobWorkerLargeFile)
#include "bench_CScanJobWorkerLargeFile.moc"
