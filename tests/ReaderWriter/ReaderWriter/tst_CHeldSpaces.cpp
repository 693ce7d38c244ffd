#include <QtTest>

#include "ReaderWriter/ReaderWriter/CHeldSpaces.h"

// The spaces a log cycle leaves out for a pause: which are held at a time,
// which come back, and when the next one is due.
class tst_CHeldSpaces : public QObject
{
    Q_OBJECT

private slots:
    void pausesEndInTheirOwnTime_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QList<quint32>>("held");
        QTest::addColumn<QList<quint32>>("due");
        QTest::addColumn<qint64>("next");
        // Space 3 until 1000, space 5 until 400, space 9 until 1000.
        QTest::newRow("all waiting") << qint64(100) << QList<quint32> {3, 5, 9} << QList<quint32> {} << qint64(300);
        QTest::newRow("one pause ended") << qint64(400) << QList<quint32> {3, 9} << QList<quint32> {5} << qint64(600);
        QTest::newRow("all ended, in the order last held") << qint64(5000) << QList<quint32> {}
                                                      << QList<quint32> {3, 9, 5} << qint64(-1);
    }

    void pausesEndInTheirOwnTime()
    {
        QFETCH(qint64, now);
        QFETCH(QList<quint32>, held);
        QFETCH(QList<quint32>, due);
        QFETCH(qint64, next);
        CHeldSpaces spaces;
        spaces.hold(3, 1000);
        spaces.hold(5, 200);
        spaces.hold(9, 1000);
        // Held again: the new end counts.
        spaces.hold(5, 400);
        QList<quint32> heldNow;
        for (quint32 id : {3u, 5u, 9u}) {
            if (spaces.isHeld(id, now))
                heldNow.append(id);
        }
        QCOMPARE(heldNow, held);
        QCOMPARE(spaces.takeDue(now), due);
        QCOMPARE(spaces.msToNextDue(now), next);
        QVERIFY(spaces.takeDue(now).isEmpty());
    }

    void aReleasedSpaceIsNoLongerHeld()
    {
        CHeldSpaces spaces;
        QCOMPARE(spaces.msToNextDue(0), qint64(-1));
        spaces.hold(4, 1000);
        QCOMPARE(spaces.msToNextDue(1500), qint64(0));
        spaces.release(4);
        QVERIFY(!spaces.isHeld(4, 0));
        QVERIFY(spaces.isEmpty());
        QVERIFY(spaces.takeDue(2000).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CHeldSpaces)
#include "tst_CHeldSpaces.moc"
