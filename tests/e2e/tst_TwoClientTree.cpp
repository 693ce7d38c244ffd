#include <QtTest>

#include "CE2EFiles.h"
#include "CTwoClientTestCase.h"

namespace
{
// A tree of 100 files takes several log reads of the other client (a minute
// apart) and the transfer of about 60 MB each way.
constexpr int kTreeMs = 420000;
} // namespace

// One tree of 100 files in 10 folders made in one client's folder, then
// edited, renamed, moved and partly deleted there; the other client's folder
// ends equal to it and its database holds every version the first made.
// Then the same from the second client to the first.
class tst_TwoClientTree : public CTwoClientTestCase
{
    Q_OBJECT

private:
    // Every version the one client made is in the other's database.
    static QString missingVersions(CE2EClient& from, CE2EClient& to)
    {
        // Device ids are upper-case hex digits, nothing to quote.
        const QStringList made = from.query(QStringLiteral("GROUP_CONCAT(HEX(GlobalID) SEPARATOR ' ') FROM tbl_version "
                                                           "WHERE CreatorID = '%1'")
                                                .arg(QString::fromLatin1(from.deviceID())))
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (made.isEmpty())
            return from.name() + QStringLiteral(" made no version: ") + from.lastError();
        const QStringList held =
            to.query(QStringLiteral("GROUP_CONCAT(HEX(GlobalID) SEPARATOR ' ') FROM tbl_version")).split(QLatin1Char(' '));
        QStringList missing;
        for (const QString& version : made) {
            if (!held.contains(version))
                missing << version;
        }
        if (missing.isEmpty())
            return QString();
        return QStringLiteral("%1 of %2 versions of %3 missing on %4: %5")
            .arg(missing.size())
            .arg(made.size())
            .arg(from.name(), to.name(), missing.join(QLatin1Char(' ')).left(2000));
    }

    void treeTravels(CE2EClient& from, CE2EClient& to, quint32 seed)
    {
        const QString tree = QStringLiteral("made-on-") + from.name();
        QVERIFY(CE2EFiles::makeTree(from.spaceRoot(), tree, seed));
        QString failure = m_Fixture->waitForEqualTrees(from, to, CE2EFiles::fileName(tree, 0, 1), kTreeMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(CE2EFiles::changeTree(from.spaceRoot(), tree, seed + 5000));
        failure = m_Fixture->waitForEqualTrees(from, to, CE2EFiles::fileName(tree, 0, 4) + QStringLiteral(".renamed"), kTreeMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString missing = missingVersions(from, to);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

private slots:
    void aTreeMadeAndChangedOnAReachesB() { treeTravels(m_Fixture->a(), m_Fixture->b(), 1); }

    void aTreeMadeAndChangedOnBReachesA() { treeTravels(m_Fixture->b(), m_Fixture->a(), 100000); }
};

QTEST_GUILESS_MAIN(tst_TwoClientTree)
#include "tst_TwoClientTree.moc"
