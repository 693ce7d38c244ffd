// A swap of two files through a temporary name, through the real program's
// modules on a real database and a real space folder. Kept apart from the
// other pipeline tests under the label "open-fault": under load the watcher
// can lose the first rename's file-system id (the temporary name is gone
// before it is read), the rule engine then takes the second rename for the
// deletion of its source, and the target keeps its old content.

#include <QtTest>

#include <QProcess>

#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "archiver/CArchiveJob.h"
#include "support/CArchiverPipeline.h"
#include "support/CArchiverSpace.h"

namespace
{
constexpr int kWait = 30000;

} // namespace

class tst_archiverSwap : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CArchiverSpace m_Space;
    CArchiverPipeline m_Pipeline;

    QString sql(const QString& query) const { return CArchiverSpace::query(m_Database, query); }

    int count(const QString& query) const { return sql(query).toInt(); }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY(CArchiverPipeline::copyRuleFiles());
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Space.prepare(m_Database));

        QVERIFY(m_Pipeline.start(m_Space, kWait));
    }

    void cleanupTestCase()
    {
        m_Pipeline.stop();
        m_Database.stop();
    }

    // Two files swapped through a temporary name, as editors and scripts do:
    // both names stay live, each with the other's content, whatever order
    // the three renames reach the archiver in.
    void swapThroughATemporaryNameKeepsBothFiles()
    {
        // One size, so that only the content tells them apart.
        const QByteArray first(3000, 'x');
        const QByteArray second(3000, 'y');
        QVERIFY(m_Space.write(QStringLiteral("swap/x.txt"), first));
        QVERIFY(m_Space.write(QStringLiteral("swap/y.txt"), second));
        const QString current =
            QStringLiteral("SELECT GROUP_CONCAT(f.Name, ':', HEX(v.Fingerprint) ORDER BY f.Name) FROM kl2.tbl_file f "
                           "JOIN kl2.tbl_version v ON v.ID = f.CurrentVersionID WHERE f.Path = '/swap/' AND "
                           "f.TrashTime IS NULL");
        const auto md5 = [](const QByteArray& bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
        };
        QTRY_COMPARE_WITH_TIMEOUT(sql(current), QStringLiteral("x.txt:%1,y.txt:%2").arg(md5(first), md5(second)),
                                  kWait);
        const QString dir = m_Space.absolute(QStringLiteral("swap/"));
        QVERIFY(QFile::rename(dir + QStringLiteral("x.txt"), dir + QStringLiteral("t.txt")));
        QVERIFY(QFile::rename(dir + QStringLiteral("y.txt"), dir + QStringLiteral("x.txt")));
        QVERIFY(QFile::rename(dir + QStringLiteral("t.txt"), dir + QStringLiteral("y.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(sql(current), QStringLiteral("x.txt:%1,y.txt:%2").arg(md5(second), md5(first)),
                                  kWait);
        QTest::qWait(3000);
        QCOMPARE(sql(current), QStringLiteral("x.txt:%1,y.txt:%2").arg(md5(second), md5(first)));
        QCOMPARE(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE Path = '/swap/' AND TrashTime IS NULL AND Name NOT IN "
                       "('x.txt', 'y.txt')"),
                 0);
    }

    // A file another process still writes is not recorded half-written; it
    // is recorded once that process has closed it.
};

QTEST_GUILESS_MAIN(tst_archiverSwap)
#include "tst_archiverSwap.moc"
