// Archive jobs made on request for places the system knows: the forced
// archiving of a file, and the moves and renames named by space, folder and name.

#include <QtTest>

#include <QTemporaryDir>

#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "app/CGenerateArchiveJob.h"
#include "archiver/CArchiveJob.h"
#include "fsapi/CFSOperations.h"

namespace
{
constexpr quint32 kSpace = 1;
} // namespace

class tst_CGenerateArchiveJob : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Root;
    QList<CArchiveJob*> m_Jobs;

    QString root() const { return m_Root.path() + QLatin1Char('/'); }

    quint64 fsID(const QString& name) const
    {
        quint64 id = 0;
        CFSOperations().getFSID(root() + name, id);
        return id;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("SPACE1");
        data.rootPath = root();
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        QFile file(root() + QStringLiteral("known.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID) VALUES (1, 's', 'SPACE1');"
                           "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, "
                           "CurrentVersionInFSID) VALUES (1, 1, '', '/', 1, 'R', 0, 4294967295);"
                           "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, "
                           "CurrentVersionInFSID, FSID) VALUES (2, 1, '/', 'known.txt', 0, 'K', 0, NULL, 4242);")));
        connect(CGenerateArchiveJob::instance(), &CGenerateArchiveJob::newArchiveJob, this,
                [this](CArchiveJob* job) { m_Jobs << job; });
    }

    void cleanupTestCase()
    {
        delete CGenerateArchiveJob::instance();
        m_Database.stop();
    }

    void cleanup()
    {
        for (CArchiveJob* job : qAsConst(m_Jobs))
            IGuardedEmit::releaseConnection(job);
        m_Jobs.clear();
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
    }

    // A known file is forced as a new version: the recorded id as source,
    // the id on disk as target.
    void forcedKnownFileIsANewVersion()
    {
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        CGenerateArchiveJob::instance()->onFileVersionCreated(kSpace, QStringLiteral("/"), QStringLiteral("known.txt"),
                                                              asked, true);
        QCOMPARE(m_Jobs.size(), 1);
        const CArchiveJob* job = m_Jobs.first();
        QCOMPARE(job->getType(), CArchiveJob::eModifyFile);
        QVERIFY(job->getForce());
        QVERIFY(!job->getIsScanAfterFailure());
        QCOMPARE(job->getCreator(), quint32(8192));
        QCOMPARE(job->getCreated(), asked);
        QCOMPARE(job->getSourceFSID(), quint64(4242));
        QCOMPARE(job->getTargetFSID(), fsID(QStringLiteral("known.txt")));
    }

    void forcedUnknownFileIsACreation()
    {
        CGenerateArchiveJob::instance()->onFileCreated(kSpace, QStringLiteral("/"), QStringLiteral("new.txt"),
                                                       QDateTime::currentDateTimeUtc(), true);
        QCOMPARE(m_Jobs.size(), 1);
        QCOMPARE(m_Jobs.first()->getType(), CArchiveJob::eCreateFile);
        QVERIFY(m_Jobs.first()->getForce());
        QCOMPARE(m_Jobs.first()->getSourceFSID(), quint64(0));
        QCOMPARE(m_Jobs.first()->getSize(), qint64(-1));
    }

    void movesAndRenames_data()
    {
        QTest::addColumn<QString>("sourcePath");
        QTest::addColumn<QString>("targetPath");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<int>("type");
        QTest::newRow("rename") << "/" << "/" << "a" << "b" << int(CArchiveJob::eRenameFile);
        QTest::newRow("move") << "/x/" << "/y/" << "a" << "a" << int(CArchiveJob::eMoveFile);
        QTest::newRow("move and rename") << "/x/" << "/y/" << "a" << "b" << int(CArchiveJob::eMoveAndRenameFile);
        QTest::newRow("letter case of the name only") << "/" << "/" << "a" << "A" << -1;
        QTest::newRow("letter case of the folder only") << "/x/" << "/X/" << "a" << "a" << -1;
        QTest::newRow("normalisation form of the name only")
            << "/" << "/" << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << -1;
        QTest::newRow("normalisation form of the folder, new name")
            << QStringLiteral("/caf\u00e9/") << QStringLiteral("/cafe\u0301/") << "a" << "b"
            << int(CArchiveJob::eRenameFile);
        QTest::newRow("letter case of the folder, new name") << "/x/" << "/X/" << "a" << "b"
                                                             << int(CArchiveJob::eRenameFile);
    }

    void movesAndRenames()
    {
        QFETCH(QString, sourcePath);
        QFETCH(QString, targetPath);
        QFETCH(QString, sourceName);
        QFETCH(QString, targetName);
        QFETCH(int, type);
        CGenerateArchiveJob::instance()->onFileMovedAndOrRenamed(kSpace, sourcePath, targetPath, sourceName,
                                                                 targetName);
        QCOMPARE(m_Jobs.size(), type < 0 ? 0 : 1);
        if (type >= 0)
            QCOMPARE(int(m_Jobs.first()->getType()), type);
    }
};

QTEST_GUILESS_MAIN(tst_CGenerateArchiveJob)
#include "tst_CGenerateArchiveJob.moc"
