#include <QtTest>

#include "ReaderWriter/ReaderWriter/CDepotFolderMisses.h"

// When answers that a space's folder is missing count towards its deletion.
class tst_CDepotFolderMisses : public QObject
{
    Q_OBJECT

private slots:
    void onlyMissesSpacedByThePauseCount_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<int>("count");
        const qint64 pause = 60000;
        QTest::newRow("one") << QList<qint64> {0} << 1;
        QTest::newRow("three back to back") << QList<qint64> {0, 40, 90} << 1;
        QTest::newRow("three a pause apart") << QList<qint64> {0, pause, 2 * pause} << 3;
        QTest::newRow("a quick repeat between") << QList<qint64> {0, 100, pause + 100, pause + 200} << 2;
        QTest::newRow("just short of the pause") << QList<qint64> {0, pause - 1, 2 * pause - 2} << 2;
    }

    void onlyMissesSpacedByThePauseCount()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(int, count);
        CDepotFolderMisses misses;
        int counted = 0;
        for (qint64 time : times)
            counted = misses.recordMiss(5, time + 1000000, 60000);
        QCOMPARE(counted, count);
        QCOMPARE(misses.count(5), count);
        QCOMPARE(misses.count(6), 0);
    }

    void aFoundFolderStartsTheCountAgain()
    {
        CDepotFolderMisses misses;
        misses.recordMiss(5, 0, 10);
        misses.recordMiss(5, 10, 10);
        misses.clear(5);
        QCOMPARE(misses.recordMiss(5, 11, 10), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CDepotFolderMisses)
#include "tst_CDepotFolderMisses.moc"
