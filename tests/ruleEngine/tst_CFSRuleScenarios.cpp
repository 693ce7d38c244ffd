#include <QtTest>

#include "CRecordingConsumers.h"
#include "CRuleEngineHome.h"
#include "CSpaceFolder.h"
#include "CWatcherScenarios.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiver/CArchiveJob.h"
#include "ruleEngine/CFSRuleEngine.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "watcher/CFSNotification.h"

namespace
{
constexpr quint32 kSpace = 12;

// A notification in the table's notation, with a file-system id of its own.
CFSNotification* parseNotification(const QString& change, qint64 fsID)
{
    const QString type = change.section(QLatin1Char(' '), 0, 0);
    const QString from = change.section(QLatin1Char(' '), 1, 1);
    const QString to = change.section(QStringLiteral(" -> "), 1, 1);
    qint32 value = 0;
    while (value <= CFSNotification::eMoveAndRenameFile && CFSNotification::typeName(value) != type)
        ++value;
    auto split = [](const QString& path, QString& folder, QString& name) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        folder = path.left(slash + 1);
        name = path.mid(slash + 1);
    };
    QString folder;
    QString name;
    split(from, folder, name);
    auto* n = new CFSNotification(CFSNotification::TNotificationType(value), folder, name, kSpace, fsID,
                                  QDateTime::currentDateTime().toUTC());
    if (!to.isEmpty()) {
        QString newFolder;
        QString newName;
        split(to, newFolder, newName);
        n->setNewPath(newFolder);
        n->m_NewName = newName;
    }
    return n;
}

CFSRuleEngineJob* runRequest()
{
    return new CFSRuleEngineJob(-1, CFSRuleEngineJob::eOnRequestTrigger);
}
} // namespace

// The rules against the table of scenarios: each batch of notifications
// gives exactly the scenario's jobs.
class tst_CFSRuleScenarios : public QObject
{
    Q_OBJECT

private:
    CRuleEngineHome m_Home;
    CFSRuleEngine* m_Engine = nullptr;
    CArchiveJobRecorder m_Jobs;

    QStringList runBatch(const QStringList& notifications)
    {
        m_Jobs.clear();
        qint64 fsID = 100;
        for (const QString& change : notifications)
            m_Engine->onNewFSNotification(parseNotification(change, ++fsID));
        m_Engine->onNewFSRuleEngineJob(runRequest());
        return m_Jobs.jobs();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.prepare());
        m_Engine = CSingleton<CFSRuleEngine>::instance();
        QVERIFY(static_cast<IArchiveJobProducer*>(m_Engine)->connectConsumer(&m_Jobs));
    }

    void cleanupTestCase()
    {
        m_Jobs.clear();
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
        QCOMPARE(CFSNotification::liveCount(), 0);
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
    }

    void scenarios_data()
    {
        QTest::addColumn<int>("index");
        const QList<TWatcherScenario> table = watcherScenarios();
        for (int index = 0; index < table.size(); ++index)
            QTest::newRow(qPrintable(table.at(index).name)) << index;
    }

    void scenarios()
    {
        QFETCH(int, index);
        const TWatcherScenario scenario = watcherScenarios().at(index);
        // The disk as the changes left it: directories moved in are read from it.
        CSpaceFolder space;
        QVERIFY(space.make(scenario.before));
        for (const QString& step : scenario.steps)
            QVERIFY2(space.apply(step), qPrintable(step));
        CExternalSpaceController::TSpaceData data;
        data.rootPath = space.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);

        QCOMPARE(groupedJobs(runBatch(scenario.notifications)), groupedJobs(scenario.jobs));
        for (const CArchiveJob* job : m_Jobs.copies()) {
            QCOMPARE(job->getCreator(), 32u);
            QCOMPARE(job->getSpaceID(), kSpace);
        }
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }

    void editorSaveKeepsBothIds()
    {
        runBatch({"RenameFile /docs/x.txt -> /docs/x.txt~", "CreateFile /docs/x.txt", "ModifyFile /docs/x.txt",
                  "DeleteFile /docs/x.txt~"});
        QCOMPARE(m_Jobs.copies().size(), 1);
        const CArchiveJob* version = m_Jobs.copies().first();
        // The file that was there (known by its rename) and the one now there.
        QCOMPARE(version->getSourceFSID(), quint64(101));
        QCOMPARE(version->getTargetFSID(), quint64(103));
    }

    void batchesAreIndependent()
    {
        QCOMPARE(runBatch({"CreateFile /a"}), QStringList{"CreateFile  -> /a"});
        QCOMPARE(runBatch({"DeleteFile /a"}), QStringList{"DeleteFile /a -> "});
        QCOMPARE(runBatch({}), QStringList{});
    }

    void spacesAreKeptApart()
    {
        m_Jobs.clear();
        CFSNotification* created = parseNotification(QStringLiteral("CreateFile /a"), 5);
        CFSNotification* deleted = parseNotification(QStringLiteral("DeleteFile /a"), 0);
        deleted->m_SpaceID = kSpace + 1;
        m_Engine->onNewFSNotification(created);
        m_Engine->onNewFSNotification(deleted);
        m_Engine->onNewFSRuleEngineJob(runRequest());
        QCOMPARE(m_Jobs.jobs(), QStringList({"DeleteFile /a -> ", "CreateFile  -> /a"}));
        QCOMPARE(m_Jobs.copies().at(0)->getSpaceID(), kSpace + 1);
    }

    void twoFilesSwapPlaces()
    {
        // Neither rename can run first: both become a deletion and a creation.
        QCOMPARE(groupedJobs(runBatch({"RenameFile /a -> /t", "RenameFile /b -> /a", "RenameFile /t -> /b"})),
                 groupedJobs({"DeleteFile /a -> ", "DeleteFile /b -> ", "CreateFile  -> /a", "CreateFile  -> /b"}));
    }

    void renameInsideARenamedDirectory()
    {
        // The file's rename runs while its folder still has the old name.
        QCOMPARE(runBatch({"RenameDirectory /a -> /b", "RenameFile /b/g -> /b/h"}),
                 QStringList({"RenameFile /a/g -> /a/h", "RenameDirectory /a -> /b"}));
    }

    void fileMovedIntoANewDirectory()
    {
        QTemporaryDir root;
        CExternalSpaceController::TSpaceData data;
        data.rootPath = root.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("n")));
        QFile(root.filePath(QStringLiteral("n/f"))).open(QIODevice::WriteOnly);
        // The move's target does not exist when moves run: a deletion and a creation.
        QCOMPARE(runBatch({"CreateMovedDirectory /n", "MoveFile /f -> /n/"}),
                 QStringList({"DeleteFile /f -> ", "CreateDirectory  -> /n", "CreateFile  -> /n/f"}));
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }

    void parentAndChildRenamed()
    {
        QTemporaryDir root;
        CExternalSpaceController::TSpaceData data;
        data.rootPath = root.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("b/y")));
        // The child's old place goes with its parent's rename: it is read in anew.
        QCOMPARE(runBatch({"RenameDirectory /a/x -> /a/y", "RenameDirectory /a -> /b"}),
                 QStringList({"DeleteDirectory /a/x -> ", "RenameDirectory /a -> /b", "CreateDirectory  -> /b/y"}));
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }
};

QTEST_GUILESS_MAIN(tst_CFSRuleScenarios)
#include "tst_CFSRuleScenarios.moc"
