#include <QtTest>

#include "CE2EFiles.h"
#include "CTwoClientTestCase.h"

namespace
{
constexpr int kPropagationMs = 300000;
// Twenty files with two large ones: B is still busy with them when it is killed.
constexpr int kBatchFiles = 20;
constexpr qint64 kLargeSize = 20 * 1024 * 1024;

} // namespace

// Two clients that do not take turns: both change one file at once, one is
// stopped while the other goes on, one is killed in the middle of a sync.
class tst_TwoClientRecovery : public CTwoClientTestCase
{
    Q_OBJECT

private:
    // How many versions of the named file of the given sizes the client holds.
    static QString versionsOfSizes(CE2EClient& client, const QString& name, const QList<int>& sizes)
    {
        QStringList list;
        for (int size : sizes)
            list << QString::number(size);
        return client.query(QStringLiteral("COUNT(DISTINCT v.Size) FROM tbl_version v JOIN tbl_file f ON f.ID = v.FileID "
                                           "WHERE f.Name = '%1' AND v.Size IN (%2)")
                                .arg(name, list.join(QLatin1Char(','))));
    }

private slots:
    // Both edit one file before either has seen the other's change: both
    // contents stay as versions of the file on both clients.
    void bothEditsOfOneFileSurvive()
    {
        CE2EClient& a = m_Fixture->a();
        CE2EClient& b = m_Fixture->b();
        const QString name = QStringLiteral("both.txt");
        QVERIFY(CE2EFiles::write(a.spaceRoot() + name, QByteArray("the common start\n")));
        QVERIFY2(CTwoClientFixture::waitFor([&] { return QFileInfo::exists(b.spaceRoot() + name); }, kPropagationMs),
                 qPrintable(m_Fixture->failureReport(name + QStringLiteral(" did not reach B"), name, a, b)));
        const QByteArray ofA = CE2EFiles::contentOf(1, 100);
        const QByteArray ofB = CE2EFiles::contentOf(2, 200);
        QVERIFY(CE2EFiles::write(a.spaceRoot() + name, ofA));
        QVERIFY(CE2EFiles::write(b.spaceRoot() + name, ofB));
        for (CE2EClient* client : {&a, &b}) {
            QVERIFY2(CTwoClientFixture::waitFor([&] { return versionsOfSizes(*client, name, {100, 200}) == QLatin1String("2"); },
                                                kPropagationMs),
                     qPrintable(m_Fixture->failureReport(QStringLiteral("%1 does not hold both edits of %2 (versions of 100 and 200 B: %3)")
                                                 .arg(client->name(), name, versionsOfSizes(*client, name, {100, 200})),
                                       name, a, b)));
        }
        const QString failure = m_Fixture->waitForEqualTrees(a, b, name, kPropagationMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Changes on both sides while B is stopped: A's come with B's log reads
    // after the start, B's own with its start-up scan.
    void aStoppedClientCatchesUp()
    {
        CE2EClient& a = m_Fixture->a();
        CE2EClient& b = m_Fixture->b();
        QVERIFY(CE2EFiles::write(a.spaceRoot() + QStringLiteral("before.txt"), QByteArray("seen by both\n")));
        QString failure = m_Fixture->waitForEqualTrees(a, b, QStringLiteral("before.txt"), kPropagationMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QVERIFY2(b.stop(), qPrintable(b.lastError()));
        QVERIFY(CE2EFiles::write(a.spaceRoot() + QStringLiteral("while-B-slept.txt"), QByteArray("made while B was stopped\n")));
        QVERIFY(CE2EFiles::write(a.spaceRoot() + QStringLiteral("before.txt"), QByteArray("seen by both, then changed by A\n")));
        QVERIFY(CE2EFiles::write(b.spaceRoot() + QStringLiteral("offline-on-B.txt"), QByteArray("made in B's folder while B was stopped\n")));
        // A has sent its changes before B comes back.
        QVERIFY2(CTwoClientFixture::waitFor([&] { return a.query(QStringLiteral("COUNT(*) FROM tbl_eventout")) == QLatin1String("0"); },
                                            kPropagationMs),
                 qPrintable(m_Fixture->failureReport(QStringLiteral("A did not send its changes"), QStringLiteral("while-B-slept.txt"), a, b)));
        QVERIFY2(b.start(), qPrintable(b.lastError()));
        failure = m_Fixture->waitForEqualTrees(a, b, QStringLiteral("offline-on-B.txt"), kPropagationMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Kill -9 of B and its database server while it takes in A's files; after
    // the restart B ends equal to A, with no second copy and no version lost.
    void aKilledClientConverges()
    {
        CE2EClient& a = m_Fixture->a();
        CE2EClient& b = m_Fixture->b();
        for (int i = 0; i < kBatchFiles; ++i) {
            const qint64 size = i < 2 ? kLargeSize : 1000 + i;
            QVERIFY(CE2EFiles::write(a.spaceRoot() + QStringLiteral("batch/file%1.bin").arg(i), CE2EFiles::contentOf(quint32(100 + i), size)));
        }
        // B has begun: some of the batch is on its disk or in its queues.
        QVERIFY2(CTwoClientFixture::waitFor(
                     [&] {
                         return QFileInfo::exists(b.spaceRoot() + QStringLiteral("batch"))
                                || b.query(QStringLiteral("COUNT(*) FROM tbl_transferin")).toInt() > 0;
                     },
                     kPropagationMs),
                 qPrintable(m_Fixture->failureReport(QStringLiteral("B never began to take the batch in"), QStringLiteral("file0.bin"), a, b)));
        const int onDisk = QDir(b.spaceRoot() + QStringLiteral("batch")).entryList(QDir::Files).size();
        const QString queued = b.query(QStringLiteral("COUNT(*) FROM tbl_transferin"));
        QVERIFY2(b.killHard(), qPrintable(b.lastError()));
        qInfo("B killed with %d of %d files in its folder and %s transfers queued", onDisk, kBatchFiles, qPrintable(queued));
        QVERIFY2(b.start(), qPrintable(b.lastError()));
        const QString failure = m_Fixture->waitForEqualTrees(a, b, QStringLiteral("file0.bin"), kPropagationMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString versionsOnA = a.query(QStringLiteral("COUNT(*) FROM tbl_version v JOIN tbl_file f ON f.ID = v.FileID "
                                                           "WHERE f.Name LIKE 'file%.bin'"));
        const QString versionsOnB = b.query(QStringLiteral("COUNT(*) FROM tbl_version v JOIN tbl_file f ON f.ID = v.FileID "
                                                           "WHERE f.Name LIKE 'file%.bin'"));
        QCOMPARE(versionsOnB, versionsOnA);
    }
};

QTEST_GUILESS_MAIN(tst_TwoClientRecovery)
#include "tst_TwoClientRecovery.moc"
