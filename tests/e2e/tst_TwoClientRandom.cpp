#include <QtTest>

#include "CE2EFiles.h"
#include "CTreeComparison.h"
#include "CTwoClientTestCase.h"

namespace
{
// Each round's operations go to one client; the rounds alternate, so that
// every change meets a tree the other client changed before.
constexpr int kOperationsPerRound = 100;
constexpr int kRounds = 5;
constexpr int kRoundMs = 300000;
} // namespace

// 500 random operations (create, edit, rename, move, delete, folder create
// and delete) spread over both clients. The seed is printed; KL_E2E_SEED
// runs one again.
class tst_TwoClientRandom : public CTwoClientTestCase
{
    Q_OBJECT

private:
    quint32 m_Seed = 0;
    int m_Counter = 0;

    QByteArray randomBytes(QRandomGenerator& random)
    {
        QByteArray bytes(random.bounded(0, 64 * 1024), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        return bytes;
    }

    // One operation on the client's folder; its description for the report.
    QString operate(const QString& root, QRandomGenerator& random)
    {
        const CTreeComparison::TTree tree = CTreeComparison::snapshot(root);
        QStringList files;
        QStringList folders{QString()};
        for (auto it = tree.cbegin(); it != tree.cend(); ++it)
            (it.value().m_IsFolder ? folders : files) << it.key();
        const auto folderPath = [&](const QString& folder) { return folder.isEmpty() ? root : root + folder + QLatin1Char('/'); };
        const QString newName = QStringLiteral("n%1").arg(++m_Counter);
        const int kind = files.isEmpty() ? 0 : random.bounded(10);
        const QString file = files.isEmpty() ? QString() : files.at(random.bounded(files.size()));
        const QString folder = folders.at(random.bounded(folders.size()));
        switch (kind) {
        case 0:
        case 1:
            return CE2EFiles::write(folderPath(folder) + newName + QStringLiteral(".txt"), randomBytes(random))
                       ? QStringLiteral("create %1/%2.txt").arg(folder, newName)
                       : QStringLiteral("FAILED create");
        case 2:
        case 3:
            return CE2EFiles::write(root + file, randomBytes(random)) ? QStringLiteral("edit ") + file : QStringLiteral("FAILED edit");
        case 4:
            return QDir().rename(root + file, QFileInfo(root + file).absolutePath() + QLatin1Char('/') + newName + QStringLiteral(".txt"))
                       ? QStringLiteral("rename %1 to %2.txt").arg(file, newName)
                       : QStringLiteral("FAILED rename");
        case 5:
            return QDir().rename(root + file, folderPath(folder) + newName + QStringLiteral(".txt"))
                       ? QStringLiteral("move %1 to %2/%3.txt").arg(file, folder, newName)
                       : QStringLiteral("FAILED move");
        case 6:
            return QFile::remove(root + file) ? QStringLiteral("delete ") + file : QStringLiteral("FAILED delete");
        case 7:
        case 8:
            return QDir().mkpath(folderPath(folder) + newName) ? QStringLiteral("folder %1/%2").arg(folder, newName)
                                                                : QStringLiteral("FAILED folder");
        default:
            if (folder.isEmpty())
                return QStringLiteral("nothing (no folder to delete)");
            return QDir(root + folder).removeRecursively() ? QStringLiteral("delete folder ") + folder
                                                           : QStringLiteral("FAILED delete folder");
        }
    }

    QString versions(CE2EClient& client)
    {
        return client.query(QStringLiteral("GROUP_CONCAT(HEX(GlobalID) ORDER BY GlobalID SEPARATOR ' ') FROM tbl_version"));
    }

private slots:
    void initTestCase()
    {
        if (!startClients())
            return;
        bool given = false;
        m_Seed = qEnvironmentVariableIntValue("KL_E2E_SEED", &given);
        if (!given)
            m_Seed = QRandomGenerator::system()->generate();
        qInfo("seed %u (KL_E2E_SEED=%u runs it again)", m_Seed, m_Seed);
    }

    void randomOperationsOnBothEndEqual()
    {
        QRandomGenerator random(m_Seed);
        QStringList done;
        for (int round = 0; round < kRounds; ++round) {
            CE2EClient& from = round % 2 == 0 ? m_Fixture->a() : m_Fixture->b();
            CE2EClient& to = round % 2 == 0 ? m_Fixture->b() : m_Fixture->a();
            for (int i = 0; i < kOperationsPerRound; ++i)
                done << QStringLiteral("%1 %2: %3").arg(round).arg(from.name(), operate(from.spaceRoot(), random));
            QElapsedTimer clock;
            clock.start();
            QString difference;
            const bool equal = CTwoClientFixture::waitFor(
                [&] {
                    difference = CTreeComparison::diff(CTreeComparison::snapshot(from.spaceRoot()),
                                                       CTreeComparison::snapshot(to.spaceRoot()), from.name(), to.name());
                    return difference.isEmpty();
                },
                kRoundMs);
            QVERIFY2(equal, qPrintable(QStringLiteral("seed %1, round %2: the folders differ:\n%3\noperations:\n%4\n%5\n%6\n(outputs in %7)")
                                           .arg(m_Seed)
                                           .arg(round)
                                           .arg(difference.left(4000), done.mid(qMax(0, done.size() - 150)).join(QLatin1Char('\n')),
                                                from.tail(8), to.tail(8), m_Fixture->outputFolder())));
            qInfo("round %d: %d operations on %s, equal on %s after %.1f s", round, kOperationsPerRound, qPrintable(from.name()),
                  qPrintable(to.name()), clock.elapsed() / 1000.0);
        }
        QVERIFY2(CTwoClientFixture::waitFor([&] { return versions(m_Fixture->a()) == versions(m_Fixture->b()); }, kRoundMs),
                 qPrintable(QStringLiteral("seed %1: the clients hold different versions:\nA: %2\nB: %3")
                                .arg(m_Seed)
                                .arg(versions(m_Fixture->a()).left(3000), versions(m_Fixture->b()).left(3000))));
    }
};

QTEST_GUILESS_MAIN(tst_TwoClientRandom)
#include "tst_TwoClientRandom.moc"
