// The one rule that tells work of this device the database does not know
// from a copy the archive can give back: for a copy about to be replaced or
// moved away, and for the files found below a folder, both by size and whole
// second.

#include <QtTest>

#include "synchronizer/CSyncLocalWork.h"

Q_DECLARE_METATYPE(CSyncLocalWork::TComparison)

namespace
{
const QDateTime kRecorded = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
} // namespace

class tst_CSyncLocalWork : public QObject
{
    Q_OBJECT

private slots:
    void localWork_data()
    {
        QTest::addColumn<CSyncLocalWork::TComparison>("comparison");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QDateTime>("modified");
        // "-": no live row; "row": a row without a version on disk; "5":
        // 5 bytes recorded at kRecorded
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("localWork");
        const auto exact = CSyncLocalWork::eExactCopy;
        const auto size = CSyncLocalWork::eFoundBelowFolder;
        const QString file = QStringLiteral("a.txt");
        QTest::newRow("copy as recorded") << exact << file << qint64(5) << kRecorded << "5" << false << false << false;
        QTest::newRow("copy, the same second")
            << exact << file << qint64(5) << kRecorded.addMSecs(800) << "5" << false << false << false;
        QTest::newRow("copy of another size") << exact << file << qint64(6) << kRecorded << "5" << false << false
                                              << true;
        QTest::newRow("copy of the same size, later edit")
            << exact << file << qint64(5) << kRecorded.addSecs(3) << "5" << false << false << true;
        QTest::newRow("copy, no time to compare") << exact << file << qint64(5) << QDateTime() << "5" << false
                                                  << false << false;
        QTest::newRow("copy, no version recorded on disk")
            << exact << file << qint64(5) << kRecorded << "row" << false << false << true;
        QTest::newRow("copy in a read-only space") << exact << file << qint64(6) << kRecorded << "5" << false << true
                                                   << false;
        QTest::newRow("found file without a live row")
            << size << file << qint64(5) << kRecorded << "-" << false << false << true;
        QTest::newRow("found file, recorded, same size")
            << size << file << qint64(5) << kRecorded << "5" << false << false << false;
        QTest::newRow("found file, recorded, other size")
            << size << file << qint64(6) << kRecorded << "5" << false << false << true;
        QTest::newRow("found file, same size, later edit")
            << size << file << qint64(5) << kRecorded.addSecs(60) << "5" << false << false << true;
        QTest::newRow("found file, recorded, the same second")
            << size << file << qint64(5) << kRecorded.addMSecs(900) << "5" << false << false << false;
        QTest::newRow("found file, no version recorded on disk")
            << size << file << qint64(6) << kRecorded << "row" << false << false << false;
        QTest::newRow("found file excluded by the filter")
            << size << file << qint64(5) << kRecorded << "-" << true << false << false;
        QTest::newRow("found file of a space not written here")
            << size << file << qint64(5) << kRecorded << "-" << false << true << false;
        QTest::newRow("zero-byte placeholder without a row")
            << size << QStringLiteral("a.txt.korvalune") << qint64(0) << kRecorded << "-" << false << false << false;
        QTest::newRow("placeholder name with content")
            << size << QStringLiteral("a.txt.korvalune") << qint64(3) << kRecorded << "-" << false << false << true;
    }

    void localWork()
    {
        QFETCH(CSyncLocalWork::TComparison, comparison);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QDateTime, modified);
        QFETCH(QString, record);
        QFETCH(bool, excluded);
        QFETCH(bool, readOnly);
        CSyncLocalWork::TFileOnDisk disk;
        disk.name = name;
        disk.size = size;
        disk.modified = modified;
        CSyncLocalWork::TRecord recorded;
        recorded.hasLiveRow = record != QLatin1String("-");
        recorded.versionOnDisk = record == QLatin1String("5");
        if (recorded.versionOnDisk) {
            recorded.size = 5;
            recorded.modified = kRecorded;
        }
        QTEST(CSyncLocalWork::isLocalWork(disk, recorded, comparison, readOnly, excluded), "localWork");
    }
};

QTEST_GUILESS_MAIN(tst_CSyncLocalWork)
#include "tst_CSyncLocalWork.moc"
