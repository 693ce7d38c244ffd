#include <QtTest>

#include "CTreeComparison.h"
#include "CTwoClientFixture.h"

namespace
{
constexpr int kPropagationMs = 300000;
// Twenty files with two large ones: B is still busy with them when it is killed.
constexpr int kBatchFiles = 20;
constexpr qint64 kLargeSize = 20 * 1024 * 1024;

QByteArray contentOf(quint32 seed, qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; i += 4) {
        const quint32 value = generator.generate();
        memcpy(bytes.data() + i, &value, size_t(qMin<qint64>(4, size - i)));
    }
    return bytes;
}
} // namespace

// Two clients that do not take turns: both change one file at once, one is
// stopped while the other goes on, one is killed in the middle of a sync.
class tst_TwoClientRecovery : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTwoClientFixture> m_Fixture;

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    QString report(CE2EClient& from, CE2EClient& to, const QString& what, const QString& probe)
    {
        return QStringLiteral("%1\n%2%3\n%4\n(outputs in %5)")
            .arg(what, m_Fixture->chainReport(probe, from, to), from.tail(8), to.tail(8), m_Fixture->outputFolder());
    }

    QString waitForEqualTrees(CE2EClient& from, CE2EClient& to, const QString& probe)
    {
        QString difference;
        if (CTwoClientFixture::waitFor(
                [&] {
                    difference = CTreeComparison::diff(CTreeComparison::snapshot(from.spaceRoot()),
                                                       CTreeComparison::snapshot(to.spaceRoot()), from.name(), to.name());
                    return difference.isEmpty();
                },
                kPropagationMs))
            return QString();
        return report(from, to, QStringLiteral("the folders did not become equal:\n") + difference.left(4000), probe);
    }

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
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("KL_E2E_TESTS"))
            QSKIP("two real clients through WebDAV: set KL_E2E_TESTS=1 to run (see README)");
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        m_Fixture = std::make_unique<CTwoClientFixture>();
        QVERIFY2(m_Fixture->setUp(), qPrintable(m_Fixture->lastError()));
    }

    // Both edit one file before either has seen the other's change: both
    // contents stay as versions of the file on both clients.
    void bothEditsOfOneFileSurvive()
    {
        CE2EClient& a = m_Fixture->a();
        CE2EClient& b = m_Fixture->b();
        const QString name = QStringLiteral("both.txt");
        QVERIFY(write(a.spaceRoot() + name, QByteArray("the common start\n")));
        QVERIFY2(CTwoClientFixture::waitFor([&] { return QFileInfo::exists(b.spaceRoot() + name); }, kPropagationMs),
                 qPrintable(report(a, b, name + QStringLiteral(" did not reach B"), name)));
        const QByteArray ofA = contentOf(1, 100);
        const QByteArray ofB = contentOf(2, 200);
        QVERIFY(write(a.spaceRoot() + name, ofA));
        QVERIFY(write(b.spaceRoot() + name, ofB));
        for (CE2EClient* client : {&a, &b}) {
            QVERIFY2(CTwoClientFixture::waitFor([&] { return versionsOfSizes(*client, name, {100, 200}) == QLatin1String("2"); },
                                                kPropagationMs),
                     qPrintable(report(a, b, QStringLiteral("%1 does not hold both edits of %2 (versions of 100 and 200 B: %3)")
                                                 .arg(client->name(), name, versionsOfSizes(*client, name, {100, 200})),
                                       name)));
        }
        const QString failure = waitForEqualTrees(a, b, name);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Changes on both sides while B is stopped: A's come with B's log reads
    // after the start, B's own with its start-up scan.
    void aStoppedClientCatchesUp()
    {
        CE2EClient& a = m_Fixture->a();
        CE2EClient& b = m_Fixture->b();
        QVERIFY(write(a.spaceRoot() + QStringLiteral("before.txt"), QByteArray("seen by both\n")));
        QString failure = waitForEqualTrees(a, b, QStringLiteral("before.txt"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QVERIFY2(b.stop(), qPrintable(b.lastError()));
        QVERIFY(write(a.spaceRoot() + QStringLiteral("while-B-slept.txt"), QByteArray("made while B was stopped\n")));
        QVERIFY(write(a.spaceRoot() + QStringLiteral("before.txt"), QByteArray("seen by both, then changed by A\n")));
        QVERIFY(write(b.spaceRoot() + QStringLiteral("offline-on-B.txt"), QByteArray("made in B's folder while B was stopped\n")));
        // A has sent its changes before B comes back.
        QVERIFY2(CTwoClientFixture::waitFor([&] { return a.query(QStringLiteral("COUNT(*) FROM tbl_eventout")) == QLatin1String("0"); },
                                            kPropagationMs),
                 qPrintable(report(a, b, QStringLiteral("A did not send its changes"), QStringLiteral("while-B-slept.txt"))));
        QVERIFY2(b.start(), qPrintable(b.lastError()));
        failure = waitForEqualTrees(a, b, QStringLiteral("offline-on-B.txt"));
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
            QVERIFY(write(a.spaceRoot() + QStringLiteral("batch/file%1.bin").arg(i), contentOf(quint32(100 + i), size)));
        }
        // B has begun: some of the batch is on its disk or in its queues.
        QVERIFY2(CTwoClientFixture::waitFor(
                     [&] {
                         return QFileInfo::exists(b.spaceRoot() + QStringLiteral("batch"))
                                || b.query(QStringLiteral("COUNT(*) FROM tbl_transferin")).toInt() > 0;
                     },
                     kPropagationMs),
                 qPrintable(report(a, b, QStringLiteral("B never began to take the batch in"), QStringLiteral("file0.bin"))));
        QVERIFY2(b.killHard(), qPrintable(b.lastError()));
        QVERIFY2(b.start(), qPrintable(b.lastError()));
        const QString failure = waitForEqualTrees(a, b, QStringLiteral("file0.bin"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString versionsOnA = a.query(QStringLiteral("COUNT(*) FROM tbl_version v JOIN tbl_file f ON f.ID = v.FileID "
                                                           "WHERE f.Name LIKE 'file%.bin'"));
        const QString versionsOnB = b.query(QStringLiteral("COUNT(*) FROM tbl_version v JOIN tbl_file f ON f.ID = v.FileID "
                                                           "WHERE f.Name LIKE 'file%.bin'"));
        QCOMPARE(versionsOnB, versionsOnA);
    }

    void cleanupTestCase()
    {
        if (m_Fixture)
            QVERIFY2(m_Fixture->tearDown(), "a client did not end on shutdown");
        m_Fixture.reset();
    }
};

QTEST_GUILESS_MAIN(tst_TwoClientRecovery)
#include "tst_TwoClientRecovery.moc"
