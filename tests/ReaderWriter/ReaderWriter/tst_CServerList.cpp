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
    void dueTimes_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<quint64>("wait");
        const QDate day(2026, 3, 14);
        const QDate next = day.addDays(1);
        auto at = [](const QDate& date, int hour, int minute, int second = 0) {
            return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
        };
        const qint64 hour = 3600000;
        QTest::newRow("never polled") << QDateTime() << qint64(300000) << at(day, 12, 0) << quint64(0);
        QTest::newRow("due later") << at(day, 12, 0) << qint64(300000) << at(day, 12, 1) << quint64(240000);
        QTest::newRow("overdue") << at(day, 12, 0) << qint64(300000) << at(day, 12, 6) << quint64(0);
        // Due times past midnight lie on the next day.
        QTest::newRow("due just past midnight") << at(day, 23, 58) << qint64(300000) << at(day, 23, 59)
                                                << quint64(240000);
        QTest::newRow("after midnight") << at(day, 23, 58) << qint64(300000) << at(next, 0, 1) << quint64(120000);
        QTest::newRow("two hours from 23:00") << at(day, 23, 0) << 2 * hour << at(day, 23, 0, 5)
                                              << quint64(2 * hour - 5000);
        QTest::newRow("a day from 10:00") << at(day, 10, 0) << 24 * hour << at(day, 10, 0, 5)
                                          << quint64(24 * hour - 5000);
        QTest::newRow("twelve hours from 13:00") << at(day, 13, 0) << 12 * hour << at(day, 13, 0, 5)
                                                 << quint64(12 * hour - 5000);
        QTest::newRow("twenty hours from 10:00") << at(day, 10, 0) << 20 * hour << at(day, 10, 0, 5)
                                                 << quint64(20 * hour - 5000);
        QTest::newRow("twelve hours from 02:00") << at(day, 2, 0) << 12 * hour << at(day, 2, 0, 5)
                                                 << quint64(12 * hour - 5000);
        QTest::newRow("a day reached") << at(day, 10, 0) << 24 * hour << at(next, 10, 0) << quint64(0);
        // Thirty days do not wrap a 32-bit count of milliseconds.
        QTest::newRow("thirty days") << at(day, 10, 0) << 720 * hour << at(next, 10, 0) << quint64(696 * hour);
        // No interval is shorter than the floor.
        QTest::newRow("below the floor") << at(day, 12, 0) << qint64(15000) << at(day, 12, 0, 5) << quint64(55000);
        QTest::newRow("no interval") << at(day, 12, 0) << qint64(0) << at(day, 12, 0) << quint64(60000);
        // A clock set back by an hour waits one interval, not an hour more.
        QTest::newRow("clock set back") << at(day, 12, 0) << qint64(300000) << at(day, 11, 0) << quint64(300000);
    }

    void dueTimes()
    {
        QFETCH(QDateTime, last);
        QFETCH(qint64, interval);
        QFETCH(QDateTime, now);
        QFETCH(quint64, wait);
        QCOMPARE(CLogServerEntry::msUntil(last, interval, now), wait);
    }

    void theStatisticsOfADayAreDueADayLater()
    {
        // One hour times 24, as a host server may ask for.
        CLogServerEntry server(QStringLiteral("kl2://h:80"), 3600000, 24);
        const QDateTime last(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
        server.m_LastStatisticPoll = last;
        QCOMPARE(server.getMsToNextStatistic(last.addSecs(5)), quint64(86400000 - 5000));
        QCOMPARE(server.getMsToNextStatistic(last.addDays(1)), quint64(0));
        // The quarter of a one-minute interval is still a minute.
        CLogServerEntry quick(QStringLiteral("kl2://q:80"), 60000, 5);
        quick.m_IntervalFactor = 0.25;
        quick.m_LastLogPoll = last;
        QCOMPARE(quick.getMsToNextLogPoll(last.addSecs(1)), quint64(59000));
    }

    void theFactorShortensTheLogIntervalAndSyncNowMakesItDue()
    {
        CLogServerEntry server(QStringLiteral("kl2://h:80"), 300000, 5);
        const QDateTime ten(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
        server.m_LastLogPoll = ten;
        server.m_IntervalFactor = 0.25;
        QCOMPARE(server.getMsToNextLogPoll(ten), quint64(75000));
        // Statistics: multiplier times the interval.
        server.m_LastStatisticPoll = ten;
        QCOMPARE(server.getMsToNextStatistic(ten), quint64(1500000));

        CServerList list;
        list.addServer(QStringLiteral("kl2://h:80"), 300000, 5, space(1, QStringLiteral("kl2://1:p@h:80/a/")));
        list.setLastLogPoll(QStringLiteral("kl2://h:80"), CLogServerEntry::now());
        QVERIFY(list.getNextLogPollTime() > 1000);
        list.syncNow();
        // A read started during the sync-now leaves the server due.
        list.setLastLogPoll(QStringLiteral("kl2://h:80"), CLogServerEntry::now());
        QCOMPARE(list.servers().first().m_LastLogPoll, QDateTime());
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
