#include <QtTest>

#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "CRuleEngineHome.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiver/CArchiveJob.h"
#include "ruleEngine/CFSRuleEngine.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "watcher/CFSLayerFilters.h"
#include "watcher/CFSNotification.h"

namespace
{
constexpr quint32 kSpace = 7;

CFSNotification* notification(qint32 type, const QString& path, const QString& name, qint64 fsID = 0,
                              const QString& newPath = QString(), const QString& newName = QString())
{
    auto* n = new CFSNotification(CFSNotification::TNotificationType(type), path, name, kSpace, fsID,
                                  QDateTime::currentDateTime().toUTC());
    if (!newPath.isEmpty())
        n->m_NewPath = newPath;
    n->m_NewName = newName;
    return n;
}

QStringList asStrings(const QList<QByteArray>& texts)
{
    QStringList strings;
    for (const QByteArray& text : texts)
        strings << QString::fromUtf8(text);
    return strings;
}
} // namespace

class tst_CFSRuleEngine : public QObject
{
    Q_OBJECT

private:
    CRuleEngineHome m_Home;
    CFSRuleEngine* m_Engine = nullptr;
    CArchiveJobRecorder m_Jobs;
    CStatusRecorder m_Statuses;

    // Emits what the hooks collected; starts the next batch at index 1.
    QStringList emitted()
    {
        m_Jobs.clear();
        m_Engine->runRuleEngine(-1);
        return m_Jobs.jobs();
    }

    QList<QByteArray> format(CFSNotification* n)
    {
        const QList<QByteArray> texts = m_Engine->formatNotification(n);
        IGuardedEmit::releaseConnection(n);
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.prepare());
        m_Engine = CSingleton<CFSRuleEngine>::instance();
        QVERIFY(static_cast<IArchiveJobProducer*>(m_Engine)->connectConsumer(&m_Jobs));
        QVERIFY(static_cast<IStatusInfoProducer*>(m_Engine)->connectConsumer(&m_Statuses));
        // The engine wrote the encoded image of the rule files beside them.
        QVERIFY(QFileInfo::exists(m_Home.enginePath() + QStringLiteral("data.b64c")));
        QVERIFY(!QFileInfo::exists(m_Home.dataPath() + QStringLiteral("data.bin")));
    }

    void init()
    {
        emitted();
        m_Statuses.clear();
    }

    void cleanupTestCase()
    {
        m_Jobs.clear();
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
        QCOMPARE(CFSNotification::liveCount(), 0);
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
    }

    // ---- Instances ----------------------------------------------------------------

    void instanceTexts_data()
    {
        QTest::addColumn<qintptr>("made");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("file moved and renamed")
            << qintptr(notification(13, "/a/", "x", (qint64(1) << 32) | 2, "/b/", "y"))
            << QStringList{"(of Move   (_spaceID 7)(_dir FALSE)(_index 1)(_fsIDh 1)(_fsIDl 2)(_path \"/a/\")"
                           "(_name \"x\")(_new \"/b/\"))",
                           "(of Rename (_spaceID 7)(_dir FALSE)(_index 2)(_fsIDh 1)(_fsIDl 2)(_path \"/b/\")"
                           "(_name \"x\")(_new \"y\"))"};
        QTest::newRow("directory renamed")
            << qintptr(notification(5, "/a/", "d", 0, "/a/", "e"))
            << QStringList{"(of Rename (_spaceID 7)(_dir TRUE)(_index 1)(_fsIDh 0)(_fsIDl 0)(_path \"/a/d/\")"
                           "(_name \"\")(_new \"/a/e/\"))"};
        QTest::newRow("no separator between path and name")
            << qintptr(notification(4, "a", "d"))
            << QStringList{"(of Remove (_spaceID 7)(_dir TRUE)(_index 1)(_fsIDh 0)(_fsIDl 0)(_path \"/ad/\")"
                           "(_name \"\"))"};
        QTest::newRow("modified file repeats its id")
            << qintptr(notification(9, "/a/", "f", 9))
            << QStringList{"(of Modify (_spaceID 7)(_dir FALSE)(_index 1)(_fsIDh 0)(_fsIDl 9)(_newfsIDh 0)"
                           "(_newfsIDl 9)(_path \"/a/\")(_name \"f\"))"};
        QTest::newRow("high id bits")
            << qintptr(notification(8, "/", "f", qint64(0xFFFFFFFF00000001ull)))
            << QStringList{"(of Create (_spaceID 7)(_dir FALSE)(_index 1)(_fsIDh 4294967295)(_fsIDl 1)"
                           "(_path \"/\")(_name \"f\"))"};
        QTest::newRow("quote, backslash and placeholder in a name")
            << qintptr(notification(10, "/a/", "q\"b\\?::Y?"))
            << QStringList{"(of Remove (_spaceID 7)(_dir FALSE)(_index 1)(_fsIDh 0)(_fsIDl 0)(_path \"/a/\")"
                           "(_name \"q\\\"b\\\\?::Y?\"))"};
        QTest::newRow("letters outside Latin-1")
            << qintptr(notification(8, "/日本/", "ß€"))
            << QStringList{QString::fromUtf8("(of Create (_spaceID 7)(_dir FALSE)(_index 1)(_fsIDh 0)(_fsIDl 0)"
                                             "(_path \"/日本/\")(_name \"ß€\"))")};
        QTest::newRow("type without instances") << qintptr(notification(0, "/", "f")) << QStringList{};
    }

    void instanceTexts()
    {
        QFETCH(qintptr, made);
        QFETCH(QStringList, texts);
        CMessageCapture capture;
        QCOMPARE(asStrings(format(reinterpret_cast<CFSNotification*>(made))), texts);
        if (texts.isEmpty())
            QVERIFY(capture.messages().isEmpty());
    }

    void namesReachTheRulesUnchanged()
    {
        CMessageCapture capture;
        const QString name = QString::fromUtf8("q\"b\\?::Y? ß€");
        m_Engine->onNewFSNotification(notification(8, "/a/", name, 3));
        QVERIFY(capture.matching(QStringLiteral("failed to insert notification")).isEmpty());
        QCOMPARE(emitted(), QStringList{QStringLiteral("CreateFile  -> /a/") + name});
    }

    void pathsLeavingTheSpaceAreRejected()
    {
        CMessageCapture capture;
        m_Engine->onNewFSNotification(notification(10, "/../../etc/", "passwd"));
        m_Engine->onNewFSNotification(notification(11, "/a/", "x", 0, "/a/", "../y"));
        QCOMPARE(capture.matching(QStringLiteral("rejected notification")).size(), 2);
        QCOMPARE(m_Engine->formatNotification(nullptr), QList<QByteArray>());
        QCOMPARE(emitted(), QStringList{});
    }

    void indexStartsAgainAfterARun()
    {
        QCOMPARE(format(notification(8, "/", "a")).first().contains("(_index 1)"), true);
        QCOMPARE(format(notification(8, "/", "b")).first().contains("(_index 2)"), true);
        emitted();
        QCOMPARE(format(notification(8, "/", "c")).first().contains("(_index 1)"), true);
        emitted();
    }

    // ---- Runs -------------------------------------------------------------------------

    void runRequestWithoutInstances()
    {
        m_Engine->onNewFSRuleEngineJob(new CFSRuleEngineJob(-1, 0));
        QVERIFY(m_Statuses.statuses().isEmpty());
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
        m_Engine->onNewFSRuleEngineJob(nullptr);
        QVERIFY(m_Statuses.statuses().isEmpty());
    }

    void runRequestWithInstances()
    {
        m_Jobs.clear();
        m_Engine->onNewFSNotification(notification(8, "/", "new", 4));
        m_Engine->onNewFSNotification(notification(10, "/", "old"));
        m_Engine->onNewFSRuleEngineJob(new CFSRuleEngineJob(-1, 0));
        QCOMPARE(m_Statuses.statuses(), QStringList({"busy(32,0)", "ready(32,0)"}));
        QCOMPARE(m_Jobs.jobs(), QStringList({"DeleteFile /old -> ", "CreateFile  -> /new"}));
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
    }

    void runWithoutConsumerDropsTheJobs()
    {
        QVERIFY(static_cast<IArchiveJobProducer*>(m_Engine)->disconnectConsumer(&m_Jobs));
        m_Engine->onNewFSNotification(notification(8, "/", "lost", 4));
        m_Engine->onNewFSRuleEngineJob(new CFSRuleEngineJob(-1, 0));
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
        QVERIFY(static_cast<IArchiveJobProducer*>(m_Engine)->connectConsumer(&m_Jobs));
    }

    void statusesOfTheDeamon()
    {
        m_Engine->startUp();
        m_Engine->shutDown();
        QCOMPARE(m_Statuses.statuses(),
                 QStringList({"startingUp(32,0)", "started(32,0)", "shuttingDown(32,0)", "shutDown(32,0)"}));
    }

    // ---- Fact states ------------------------------------------------------------------

    void states_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<QString>("logged");
        auto dir = [](int state, QStringList jobs, const char* logged = "") {
            QTest::addRow("directory %d", state) << true << state << jobs << QString::fromLatin1(logged);
        };
        auto file = [](int state, QStringList jobs, const char* logged = "") {
            QTest::addRow("file %d", state) << false << state << jobs << QString::fromLatin1(logged);
        };
        // Directories: path /a/old/, new path /n/new/.
        dir(0, {}, "unknown state ...");
        dir(1, {"CreateDirectory  -> /n/new"});
        dir(4, {}, "invalid directory state: _STATE_MODIFIED");
        dir(8, {"DeleteDirectory /a/old -> "});
        dir(9, {"DeleteDirectory /n/new -> ", "CreateDirectory  -> /n/new"});
        dir(10, {"DeleteDirectory /n/new -> ", "CreateMovedDirectory  -> /n/new"});
        dir(16, {"RenameDirectory /a/old -> /a/new"});
        dir(17, {"CreateDirectory  -> /n/new"});
        dir(18, {"CreateMovedDirectory  -> /n/new"});
        dir(20, {}, "invalid directory state: _STATE_MODIFIED_RENAMED");
        dir(24, {"DeleteDirectory /n/new -> ", "RenameDirectory /a/old -> /a/new"});
        dir(25, {}, "received nop state");
        dir(32, {"MoveDirectory /a/old -> /n/old"});
        dir(33, {"CreateDirectory  -> /n/new"});
        dir(34, {"CreateMovedDirectory  -> /n/new"});
        dir(36, {}, "invalid directory state: _STATE_MODIFIED_MOVED");
        dir(40, {"DeleteDirectory /n/new -> ", "MoveDirectory /a/old -> /n/old"});
        dir(41, {}, "received nop state: _STATE_CREATED_MOVED_REMOVED");
        dir(48, {"MoveAndRenameDirectory /a/old -> /n/new"});
        dir(52, {}, "invalid directory state: _STATE_RENAMED_MOVED_MODIFIED");
        dir(54, {}, "unknown state ...");
        dir(56, {"DeleteDirectory /n/new -> ", "MoveAndRenameDirectory /a/old -> /n/new"});
        dir(58, {}, "received nop state: _STATE_CREATEDMOVED_RENAMED_MOVED_REMOVED");
        // Files: /a/old.txt, new /n/new.txt.
        file(0, {}, "unknown state ...");
        file(1, {"CreateFile  -> /n/new.txt"});
        file(2, {}, "unsupported file state: _STATE_CREATEDMOVED");
        file(4, {"ModifyFile /n/new.txt -> /n/new.txt"});
        file(8, {"DeleteFile /a/old.txt -> "});
        file(9, {"DeleteFile /n/new.txt -> ", "CreateFile  -> /n/new.txt"});
        file(16, {"RenameFile /a/old.txt -> /a/new.txt"});
        file(17, {}, "invalid file state: _STATE_CREATED_RENAMED");
        file(20, {"RenameFile /a/old.txt -> /a/new.txt", "ModifyFile /a/new.txt -> /a/new.txt"});
        file(24, {}, "invalid file state: _STATE_RENAMED_REMOVED");
        file(32, {"MoveFile /a/new.txt -> /n/new.txt"});
        file(36, {"MoveFile /a/new.txt -> /n/new.txt", "ModifyFile /n/new.txt -> /n/new.txt"});
        file(48, {"MoveAndRenameFile /a/old.txt -> /n/new.txt"});
        file(52, {"MoveAndRenameFile /a/old.txt -> /n/new.txt", "ModifyFile /n/new.txt -> /n/new.txt"});
        file(55, {}, "unknown state ...");
        file(56, {}, "invalid file state: _STATE_RENAMED_MOVED_REMOVED");
    }

    void states()
    {
        QFETCH(bool, directory);
        QFETCH(int, state);
        QFETCH(QStringList, jobs);
        QFETCH(QString, logged);
        FactState fact = {};
        fact.isDir = directory ? 1 : 0;
        fact.state = unsigned(state);
        fact.spaceID = kSpace;
        fact.fsIDh = 1;
        fact.fsIDl = 2;
        fact.newFsIDl = 3;
        fact.path = directory ? "/a/old/" : "/a/";
        fact.name = directory ? nullptr : "old.txt";
        fact.newPath = directory ? "/n/new/" : "/n/";
        fact.newName = directory ? nullptr : "new.txt";
        CMessageCapture capture;
        CFSRuleEngine::factStateCallback(&fact);
        QCOMPARE(emitted(), jobs);
        if (!logged.isEmpty())
            QVERIFY2(capture.contains(logged), qPrintable(logged));
        for (const CArchiveJob* job : m_Jobs.copies()) {
            QCOMPARE(job->getCreator(), 32u);
            QCOMPARE(job->getSpaceID(), kSpace);
            if (job->getType() != CArchiveJob::eCreateFile && job->getType() != CArchiveJob::eCreateDirectory &&
                job->getType() != CArchiveJob::eCreateMovedDirectory)
                QCOMPARE(job->getSourceFSID(), quint64(4294967298ull));
            if (job->getType() == CArchiveJob::eCreateFile || job->getType() == CArchiveJob::eModifyFile)
                QCOMPARE(job->getSize(), qint64(-1));
        }
    }

    void nullStateAndSpaceToSpace()
    {
        CMessageCapture capture;
        CFSRuleEngine::factStateCallback(static_cast<FactState*>(nullptr));
        SpaceToSpaceState moved = {};
        CFSRuleEngine::factStateCallback(&moved);
        QVERIFY(capture.contains(QStringLiteral("received invalid fact state pointer ...")));
        QVERIFY(capture.contains(QStringLiteral("space to space move detected ...")));
        QCOMPARE(emitted(), QStringList{});
    }

    void createdDirectoriesParentsFirst()
    {
        FactState fact = {};
        fact.isDir = 1;
        fact.state = 1;
        fact.spaceID = kSpace;
        for (const char* path : {"/a/b/c/", "/A/", "/a/b/", "/z/"}) {
            fact.newPath = path;
            CFSRuleEngine::factStateCallback(&fact);
        }
        fact.state = 10;
        fact.newPath = "/a/b/c/d/";
        CMessageCapture capture;
        CFSRuleEngine::factStateCallback(&fact);
        QCOMPARE(emitted(),
                 QStringList({"DeleteDirectory /a/b/c/d -> ", "CreateDirectory  -> /A", "CreateDirectory  -> /z",
                              "CreateDirectory  -> /a/b", "CreateDirectory  -> /a/b/c",
                              "CreateMovedDirectory  -> /a/b/c/d"}));
        QVERIFY(!capture.contains(QStringLiteral("Not Implemented")));
    }

    // ---- Directories moved in -----------------------------------------------------------

    void movedInDirectoryIsReadIn()
    {
        QTemporaryDir root;
        QDir folder(root.path());
        QVERIFY(folder.mkpath(QStringLiteral("in/sub/deep")));
        QVERIFY(folder.mkpath(QStringLiteral("in/excluded")));
        for (const char* name : {"in/.hidden", "in/sub/f", "in/sub/deep/g", "in/excluded/h", "outside"})
            QVERIFY(QFile(root.filePath(QLatin1String(name))).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("in/link"))));
        CExternalSpaceController::TSpaceData data;
        data.rootPath = root.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CNameFilter filter({QStringLiteral("excluded")}, CFSFilter::eScanner);
        CFSLayerFilters::setSpaceFilter(kSpace, &filter);

        FactState created = {};
        created.state = 1;
        created.spaceID = kSpace;
        created.newPath = "/in/sub/";
        created.newName = "f";
        CFSRuleEngine::factStateCallback(&created);
        FactState movedIn = {};
        movedIn.isDir = 1;
        movedIn.state = 2;
        movedIn.spaceID = kSpace;
        movedIn.newPath = "/in/";
        CFSRuleEngine::factStateCallback(&movedIn);
        const QStringList jobs = emitted();
        CFSLayerFilters::setSpaceFilter(kSpace, nullptr);
        CExternalSpaceController::instance()->removeSpace(kSpace);

        QCOMPARE(jobs.mid(0, 3), QStringList({"CreateDirectory  -> /in", "CreateDirectory  -> /in/sub",
                                              "CreateDirectory  -> /in/sub/deep"}));
        QStringList files = jobs.mid(3);
        std::sort(files.begin(), files.end());
        QCOMPARE(files, QStringList({"CreateFile  -> /in/.hidden", "CreateFile  -> /in/sub/deep/g",
                                     "CreateFile  -> /in/sub/f"}));
    }

    void movedInDirectoryWithoutSpaceFolder()
    {
        CMessageCapture capture;
        FactState movedIn = {};
        movedIn.isDir = 1;
        movedIn.state = 2;
        movedIn.spaceID = 99;
        movedIn.newPath = "/in/";
        CFSRuleEngine::factStateCallback(&movedIn);
        // Nothing is walked from elsewhere; the archiver gets the directory to read in.
        QCOMPARE(emitted(), QStringList{"CreateMovedDirectory  -> /in"});
        QVERIFY(capture.contains(QStringLiteral("no root folder for space")));
    }

    void movedInDirectoryOutsideItsSpace()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("space")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("secret/inner")));
        CExternalSpaceController::TSpaceData data;
        data.rootPath = root.filePath(QStringLiteral("space"));
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CMessageCapture capture;
        FactState movedIn = {};
        movedIn.isDir = 1;
        movedIn.state = 2;
        movedIn.spaceID = kSpace;
        movedIn.newPath = "/../secret/";
        CFSRuleEngine::factStateCallback(&movedIn);
        QCOMPARE(emitted(), QStringList{});
        QVERIFY(capture.contains(QStringLiteral("moved-in directory outside its space")));
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }

    void movedInDirectoryThatVanished()
    {
        QTemporaryDir root;
        CExternalSpaceController::TSpaceData data;
        data.rootPath = root.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        FactState movedIn = {};
        movedIn.isDir = 1;
        movedIn.state = 2;
        movedIn.spaceID = kSpace;
        movedIn.newPath = "/gone/";
        CFSRuleEngine::factStateCallback(&movedIn);
        QCOMPARE(emitted(), QStringList{"CreateDirectory  -> /gone"});
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }
};

QTEST_GUILESS_MAIN(tst_CFSRuleEngine)
#include "tst_CFSRuleEngine.moc"
