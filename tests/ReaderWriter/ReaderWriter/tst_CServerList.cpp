#include <QtTest>

#include "ReaderWriter/ReaderWriter/CServerList.h"

namespace {
CLogSpaceEntry space(quint32 id, const QString& url)
{
    CTransferUrl2 transferURL;
    transferURL.setUrl(url);
    return CLogSpaceEntry(id, QStringLiteral("0:0"), transferURL);
}

QList<quint32> ids(const QList<CLogSpaceEntry>& spaces)
{
    QList<quint32> result;
    for (const CLogSpaceEntry& entry : spaces)
        result.append(entry.m_SpaceID);
    return result;
}
}

// The poller's servers and spaces: when each server is due, which spaces a
// cycle reads and in what order, and the depot values of the statistics.
class tst_CServerList : public QObject
{
    Q_OBJECT

private slots:
    void dueTimeByTimeOfDay_data()
    {
        QTest::addColumn<QTime>("last");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<quint64>("wait");
        QTest::addColumn<QTime>("lastAfter");
        QTest::newRow("never polled") << QTime() << qint64(300000) << QTime(12, 0) << quint64(0) << QTime();
        QTest::newRow("due later") << QTime(12, 0) << qint64(300000) << QTime(12, 1) << quint64(240000)
                                   << QTime(12, 0);
        QTest::newRow("overdue") << QTime(12, 0) << qint64(300000) << QTime(12, 6) << quint64(0) << QTime(12, 0);
        // The due time lies past midnight: compared without hours.
        QTest::newRow("midnight rule") << QTime(23, 58) << qint64(300000) << QTime(23, 59) << quint64(0)
                                       << QTime(23, 59);
        QTest::newRow("after midnight") << QTime(23, 58) << qint64(300000) << QTime(0, 1) << quint64(120000)
                                        << QTime(23, 58);
    }

    void dueTimeByTimeOfDay()
    {
        QFETCH(QTime, last);
        QFETCH(qint64, interval);
        QFETCH(QTime, now);
        QFETCH(quint64, wait);
        QFETCH(QTime, lastAfter);
        QCOMPARE(CLogServerEntry::msUntil(last, interval, now), wait);
        QCOMPARE(last, lastAfter);
    }

    void theFactorShortensTheLogIntervalAndSyncNowMakesItDue()
    {
        CLogServerEntry server(QStringLiteral("kl2://h:80"), 300000, 5);
        server.m_LastLogPoll = QTime(10, 0);
        server.m_IntervalFactor = 0.25;
        QCOMPARE(server.getMsToNextLogPoll(QTime(10, 0)), quint64(75000));
        // Statistics: multiplier times the interval.
        server.m_LastStatisticPoll = QTime(10, 0);
        QCOMPARE(server.getMsToNextStatistic(QTime(10, 0)), quint64(1500000));

        CServerList list;
        list.addServer(QStringLiteral("kl2://h:80"), 300000, 5, space(1, QStringLiteral("kl2://1:p@h:80/a/")));
        list.setLastLogPoll(QStringLiteral("kl2://h:80"), QTime::currentTime());
        QVERIFY(list.getNextLogPollTime() > 1000);
        list.syncNow();
        // A read started during the sync-now leaves the server due.
        list.setLastLogPoll(QStringLiteral("kl2://h:80"), QTime::currentTime());
        QCOMPARE(list.servers().first().m_LastLogPoll, QTime());
        QCOMPARE(list.getNextLogPollTime(), quint64(1000));
    }

    void emptyListsAndWebDAVServersHaveTheirDefaults()
    {
        CServerList list;
        QCOMPARE(list.getNextLogPollTime(), quint64(60000));
        QCOMPARE(list.getNextStatisticTime(), quint64(300000));
        list.addServer(QStringLiteral("dav://d:80"), 300000, 5, space(3, QStringLiteral("dav://u:p@d:80/s/")));
        QCOMPARE(list.getNextStatisticTime(), quint64(300000));
        QVERIFY(list.getStatisticURLs().isEmpty());
        QVERIFY(list.servers().first().isWebDAV());
        QVERIFY(list.allSpacesFailed() == false);
    }

    void priorityAndPollAgainSpacesComeFirst()
    {
        CServerList list;
        list.addServer(QStringLiteral("kl2://a:80"), 300000, 5, space(1, QStringLiteral("kl2://1:p@a:80/x/")));
        list.addSpaceToServer(QStringLiteral("kl2://a:80"), space(2, QStringLiteral("kl2://2:p@a:80/y/")));
        list.addServer(QStringLiteral("kl2://b:80"), 300000, 5, space(3, QStringLiteral("kl2://3:p@b:80/z/")));
        list.addPrioritySpace(3);
        list.addPrioritySpace(2);
        list.addPrioritySpace(3);
        QCOMPARE(ids(list.getAllSpacesForLog()), (QList<quint32> {3, 2, 1}));

        // Spaces still wanting a poll at a cycle start are kept as priority, once.
        list.clearPrioritySpaces();
        list.setPollAgain(1, false);
        list.setPollAgain(3, false);
        list.collectPollAgainSpaces();
        QCOMPARE(list.prioritySpaceIDs(), (QList<quint32> {2}));
        // Every space wants a poll again afterwards; none is listed twice.
        list.collectPollAgainSpaces();
        QCOMPARE(list.prioritySpaceIDs(), (QList<quint32> {2, 1, 3}));

        // A timed-out server gives no spaces until it counts as reachable again.
        list.setServerReachable(1, false);
        QCOMPARE(ids(list.getAllSpacesForLog()), (QList<quint32> {3}));
        list.setAllServersReachable();
        QCOMPARE(ids(list.getAllSpacesForLog()), (QList<quint32> {2, 1, 3}));
        list.setPollAgain(2, false);
        QCOMPARE(ids(list.getAllSpacesForLog()), (QList<quint32> {1, 3}));
    }

    void spacesAreWalkedAndRemovedWithTheirServer()
    {
        CServerList list;
        list.addServer(QStringLiteral("kl2://a:80"), 300000, 5, space(1, QStringLiteral("kl2://1:p@a:80/x/")));
        list.addServer(QStringLiteral("dav://d:80"), 300000, 5, space(4, QStringLiteral("dav://u:p@d:80/s/")));
        list.addSpaceToServer(QStringLiteral("dav://d:80"), space(5, QStringLiteral("dav://u:p@d:80/t/")));
        CLogSpaceEntry entry;
        QList<quint32> walked;
        while (list.getNextWebDAVSpace(entry))
            walked.append(entry.m_SpaceID);
        QCOMPARE(walked, (QList<quint32> {4, 5}));
        list.resetSpaceIterator();
        QVERIFY(list.getNextWebDAVSpace(entry));
        QCOMPARE(entry.m_SpaceID, quint32(4));

        list.removeSpace(1);
        QCOMPARE(list.servers().size(), 1);
        QCOMPARE(list.getSpaceEntry(1).m_SpaceID, quint32(0));
        list.setPollAgain(1, true);
        QVERIFY(!list.isSyncNowPending());
    }

    void depotValuesOfTwoSpacesOfOneDepot()
    {
        CServerList list;
        const QString key = QStringLiteral("klp://p:37655");
        list.addServer(key, 300000, 5, space(1, QStringLiteral("klp://11:p@p:37655/a/")));
        list.addSpaceToServer(key, space(2, QStringLiteral("klp://12:p@p:37655/b/")));
        QCOMPARE(list.getServerSpaceIDs(key), (QList<quint32> {11, 12}));
        QVERIFY(list.updateDepotData(key, 9, 100, 10, 1000, 20, 11));
        QCOMPARE(list.getSpacesOfDepot(key, 9), (QList<quint32> {1}));
        // The second space names the same depot: its depot id is a change.
        QVERIFY(list.updateDepotData(key, 9, 100, 10, 1000, 20, 12));
        QCOMPARE(list.getSpacesOfDepot(key, 9), (QList<quint32> {1, 2}));
        QVERIFY(!list.updateDepotData(key, 9, 100, 10, 1000, 20, 11));
        QVERIFY(list.updateDepotData(key, 9, 100, 11, 1000, 20, 11));
        QVERIFY(list.getSpacesOfDepot(key, 8).isEmpty());
        QVERIFY(!list.updateDepotData(QStringLiteral("klp://other:1"), 9, 1, 1, 1, 1, 11));
    }
};

QTEST_GUILESS_MAIN(tst_CServerList)
#include "tst_CServerList.moc"
