// Whether an incoming version may take the file's place: an edit made here
// since the last sync is never written over, while the synchronizer's own
// half-finished exchange and a read-only space's versions are no such edit.

#include <QtTest>

#include "synchronizer/CSyncContentDecision.h"

namespace
{
const QDateTime kRecorded = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0), Qt::UTC);
const QDateTime kIncoming = QDateTime(QDate(2024, 4, 1), QTime(12, 0, 0), Qt::UTC);
} // namespace

class tst_CSyncContentDecision : public QObject
{
    Q_OBJECT

private slots:
    void localWork_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("diskSize");
        QTest::addColumn<QDateTime>("diskTime");
        QTest::addColumn<bool>("recordedKnown");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("localWork");
        // recorded on disk: 10 bytes at kRecorded; incoming: 20 bytes at kIncoming
        QTest::newRow("no file on disk") << false << qint64(0) << QDateTime() << true << false << false;
        QTest::newRow("unchanged since recorded") << true << qint64(10) << kRecorded << true << false << false;
        QTest::newRow("same second, other milliseconds")
            << true << qint64(10) << kRecorded.addMSecs(700) << true << false << false;
        QTest::newRow("other size") << true << qint64(11) << kRecorded << true << false << true;
        QTest::newRow("same size, edited later") << true << qint64(10) << kRecorded.addSecs(60) << true << false
                                                 << true;
        QTest::newRow("already the incoming content") << true << qint64(20) << kIncoming << true << false << false;
        QTest::newRow("file there, none recorded") << true << qint64(10) << kRecorded << false << false << true;
        QTest::newRow("incoming content, none recorded") << true << qint64(20) << kIncoming << false << false
                                                         << false;
        QTest::newRow("read-only space") << true << qint64(11) << kRecorded << true << true << false;
    }

    void localWork()
    {
        QFETCH(bool, exists);
        QFETCH(qint64, diskSize);
        QFETCH(QDateTime, diskTime);
        QFETCH(bool, recordedKnown);
        QFETCH(bool, readOnly);
        QFETCH(bool, localWork);
        CSyncContentDecision::TFileOnDisk disk;
        disk.exists = exists;
        disk.size = diskSize;
        disk.modified = diskTime;
        CSyncContentDecision::TRecordedVersion onDisk;
        onDisk.known = recordedKnown;
        onDisk.size = recordedKnown ? 10 : 0;
        onDisk.modified = recordedKnown ? kRecorded : QDateTime();
        CSyncContentDecision::TRecordedVersion incoming;
        incoming.known = true;
        incoming.size = 20;
        incoming.modified = kIncoming;
        QCOMPARE(CSyncContentDecision::hasLocalWork(disk, onDisk, incoming, readOnly), localWork);
    }
};

QTEST_GUILESS_MAIN(tst_CSyncContentDecision)
#include "tst_CSyncContentDecision.moc"
