#include <QtTest>

#include <QThread>
#include <atomic>

#include "CMessageCapture.h"
#include "fsFilter/CFSFilter.h"

namespace
{
QStringList valuesOf(const CFSFilter::TSettings& settings)
{
    QStringList values;
    for (const CFSFilterSetting& setting : settings)
        values.append(setting.m_Value);
    return values;
}

// A check's outcome as one text: "true 2", "false 0".
QString outcome(bool excluded, qint32 type)
{
    return QStringLiteral("%1 %2").arg(excluded ? "true" : "false").arg(type);
}
} // namespace

// The exclusion filter: built-in entries, category rules, options and
// copies, as pure decisions on paths.
class tst_CFSFilter : public QObject
{
    Q_OBJECT

private slots:
    void builtInOptions()
    {
        CFSFilter filter;
        QCOMPARE(filter.getModuleOptions(CFSFilter::eWatcher), 291u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eScanner), 419u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eArchiver), 419u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eCopyController), 419u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eSynchronizer), 0u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eRuleEngine), 0u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eMessageBuilder), 0u);
        QCOMPARE(filter.getAllModuleOptions().size(), 4);
        QCOMPARE(filter.getSpaceID(), 0u);
        QVERIFY(filter.getSpaceRootPath().isEmpty());
    }

    void builtInEntries()
    {
        CFSFilter filter;
        QCOMPARE(valuesOf(filter.getDirectoryExcludes(CFSFilter::eWatcher)),
                 (QStringList{".korvalune/", "~/", ".Trash/", ".Trashes/"}));
        QCOMPARE(valuesOf(filter.getFileExcludes(CFSFilter::eArchiver)),
                 (QStringList{"~", "desktop.ini", "thumbs.db", "ehthumbs.db", ".DS_Store", ".directory"}));
        QCOMPARE(filter.getFileExcludes(CFSFilter::eArchiver).last().m_Type, 1);
        QCOMPARE(valuesOf(filter.getNameSuffixExcludes(CFSFilter::eCopyController)), QStringList{".korvalune"});
        QCOMPARE(valuesOf(filter.getFilePatternExcludes(CFSFilter::eWatcher)), QStringList{QStringLiteral("^Icon\r$")});
        QCOMPARE(filter.getFilePatternExcludes(CFSFilter::eWatcher).first().m_Value.size(), 7);
        const CFSFilter::TSettings scannerPatterns = filter.getFilePatternExcludes(CFSFilter::eScanner);
        QCOMPARE(scannerPatterns.size(), 2);
        QCOMPARE(scannerPatterns.first().m_Value.size(), 15);
        const CFSFilter::TSettings paths = filter.getPathPatternExcludes(CFSFilter::eScanner);
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths.at(0).m_Value.size(), 48);
        QCOMPARE(paths.at(0).m_Type, -2);
        QCOMPARE(paths.at(1).m_Value.size(), 142);
        QCOMPARE(paths.at(1).m_Type, -1);
        for (const quint32 module : {CFSFilter::eSynchronizer, CFSFilter::eRuleEngine, CFSFilter::eMessageBuilder}) {
            QVERIFY(filter.getDirectoryExcludes(module).isEmpty());
            QVERIFY(filter.getPathPatternExcludes(module).isEmpty());
        }
        QVERIFY(filter.getAllPathExcludes().isEmpty());
        QVERIFY(filter.getAllFileTypeExcludes().isEmpty());
        QVERIFY(filter.getAllNamePrefixExcludes().isEmpty());
        QVERIFY(filter.getAllDirPatternExcludes().isEmpty());
    }

    void decisions_data()
    {
        QTest::addColumn<quint32>("module");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind"); // -1 not known, 0 file, 1 directory
        QTest::addColumn<QString>("result");
        const quint32 watcher = CFSFilter::eWatcher;
        const quint32 scanner = CFSFilter::eScanner;
        QTest::newRow("below a trash folder") << watcher << "/a/.trash/" << "x" << 0 << "true 2";
        QTest::newRow("below a name ending in trash") << watcher << "/a/x.trash/" << "x" << -1 << "true 2";
        QTest::newRow("trash folder itself") << watcher << "/" << ".Trash" << 1 << "true 2";
        QTest::newRow("trash folder, kind unknown") << watcher << "/" << ".Trash" << -1 << "false 0";
        QTest::newRow("file named like the trash") << watcher << "/" << ".Trash" << 0 << "false 0";
        QTest::newRow("desktop.ini") << watcher << "/docs/" << "desktop.ini" << 0 << "true 3";
        QTest::newRow("letter case ignored") << watcher << "/docs/" << "Desktop.INI" << 0 << "true 3";
        QTest::newRow("directories come first") << watcher << "/x/.Trash/" << "desktop.ini" << 0 << "true 2";
        QTest::newRow("meta folder") << watcher << "/" << ".korvalune" << 1 << "true 4";
        QTest::newRow("inside the meta folder") << watcher << "/.korvalune/.xchgIn/" << "f" << 0 << "true 4";
        QTest::newRow("marker suffix") << watcher << "/a/" << "report.txt.korvalune" << 0 << "true 4";
        QTest::newRow("folder icon file") << watcher << "/" << ".directory" << 0 << "true 1";
        QTest::newRow("folder named like a file entry") << watcher << "/" << "desktop.ini" << 1 << "false 0";
        QTest::newRow("temporary file, scanner") << scanner << "/" << "qt_temp.Ab12" << 0 << "true 4";
        QTest::newRow("temporary folder, scanner") << scanner << "/" << "qt_temp.1" << 1 << "true 4";
        QTest::newRow("temporary folder, watcher") << watcher << "/" << "qt_temp.1" << 1 << "false 0";
        QTest::newRow("bare temporary prefix") << scanner << "/" << "qt_temp." << 0 << "false 0";
        QTest::newRow("icon file, scanner") << scanner << "/" << QStringLiteral("Icon\r") << 0 << "true 2";
        QTest::newRow("icon file, watcher") << watcher << "/" << QStringLiteral("Icon\r") << 0 << "false 0";
        QTest::newRow("short name folder") << watcher << "/PROGRA~1/" << "x.txt" << 0 << "true -1";
        QTest::newRow("short name file") << watcher << "/docs/" << "abcdef~1.txt" << 0 << "true -1";
        QTest::newRow("long name with tilde") << watcher << "/docs/" << "abcdefg~1.txt" << 0 << "false 0";
        QTest::newRow("named fork") << watcher << "/pic/..namedfork/" << "rsrc" << 0 << "true -2";
        QTest::newRow("named fork itself") << watcher << "/pic/" << "..namedfork" << -1 << "true -2";
        QTest::newRow("plain file") << watcher << "/docs/" << "report.txt" << 0 << "false 0";
        QTest::newRow("module without options") << quint32(CFSFilter::eSynchronizer) << "/x/.Trash/" << "f" << 0
                                                << "false 77";
    }

    void decisions()
    {
        QFETCH(quint32, module);
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, result);
        CFSFilter filter;
        qint32 type = 77;
        const bool excluded = kind < 0 ? filter.isExcluded(module, directory, name, type)
                                       : filter.isExcluded(module, directory, name, kind == 1, type);
        QCOMPARE(outcome(excluded, type), result);
    }

    void inSpace_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("result");
        QTest::newRow("inside") << "/home/u/Space" << "/home/u/Space/a/.Trash" << "true 2";
        QTest::newRow("root itself") << "/home/u/Space" << "/home/u/Space" << "false 0";
        QTest::newRow("outside, tested whole") << "/home/u/Space" << "/home/u/.Trash/x" << "true 2";
        // The root is cut at a component boundary only: /home/u/ABCDEF~1 is
        // a neighbour of the root /home/u/ABCDEF, not a folder "~1" in it.
        QTest::newRow("neighbour folder keeps its name") << "/home/u/ABCDEF" << "/home/u/ABCDEF~1/x" << "true -1";
        QTest::newRow("empty root: path as given") << "" << "/home/u/Space/a/.Trash" << "false 0";
    }

    void inSpace()
    {
        QFETCH(QString, root);
        QFETCH(QString, directory);
        QFETCH(QString, result);
        CFSFilter filter;
        CMessageCapture capture;
        qint32 type = 5;
        const bool excluded = filter.isExcludedInSpace(CFSFilter::eWatcher, root, directory, QStringLiteral("f"), false, type);
        QCOMPARE(outcome(excluded, type), result);
        QCOMPARE(capture.contains(QStringLiteral("spacePath is empty !!!")), root.isEmpty());
    }

    void byOptions()
    {
        CFSFilter filter;
        qint32 type = 9;
        QVERIFY(!filter.isExcludedByOptions(CFSFilter::eWatcher, "/x/.Trash/", "f", 0, type));
        QCOMPARE(type, 9);
        QVERIFY(!filter.isExcludedByOptions(CFSFilter::eWatcher, "/", "desktop.ini", CFSFilter::eFiles, true, type));
        QCOMPARE(type, 9);
        // The scanner's file patterns, asked for on behalf of the watcher.
        QVERIFY(filter.isExcludedByOptions(CFSFilter::eScanner, "/", "qt_temp.1", CFSFilter::eFilePatterns, type));
        QCOMPARE(type, 4);
        QVERIFY(!filter.isExcludedInSpaceByOptions(CFSFilter::eWatcher, "/s", "/s/a", "desktop.ini", CFSFilter::eDirectories, type));
        QCOMPARE(type, 0);
        QVERIFY(filter.isExcludedInSpaceByOptions(CFSFilter::eWatcher, "/s", "/s/a", "desktop.ini", CFSFilter::eFiles, false, type));
        QCOMPARE(type, 3);
    }

    void fileTypes_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("complete suffix") << "tar.gz" << "a.tar.gz" << true;
        QTest::newRow("last suffix only") << "gz" << "a.tar.gz" << false;
        QTest::newRow("letter case") << "TXT" << "a.txt" << true;
        QTest::newRow("no dot") << "txt" << "txt" << false;
        QTest::newRow("hidden file") << "profile" << ".profile" << true;
    }

    void fileTypes()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(bool, excluded);
        CFSFilter filter;
        filter.setModuleOptions(CFSFilter::eSynchronizer, CFSFilter::eFileTypes | CFSFilter::eNamePrefixes);
        QVERIFY(filter.addFileTypeExclude(CFSFilter::eSynchronizer, 6, entry));
        qint32 type = 0;
        QCOMPARE(filter.isExcluded(CFSFilter::eSynchronizer, "/", name, false, type), excluded);
        QCOMPARE(type, excluded ? 6 : 0);
        // A folder is never tested by file type.
        QVERIFY(!filter.isExcluded(CFSFilter::eSynchronizer, "/", name, true, type));
    }

    void otherCategories()
    {
        CFSFilter filter;
        filter.setModuleOptions(CFSFilter::eRuleEngine, CFSFilter::ePaths | CFSFilter::eNamePrefixes
                                                            | CFSFilter::eDirPatterns | CFSFilter::ePathPatterns);
        QVERIFY(filter.addPathExclude(CFSFilter::eRuleEngine, 11, "/docs/Secret.txt"));
        QVERIFY(filter.addNamePrefixExclude(CFSFilter::eRuleEngine, 12, "~$"));
        QVERIFY(filter.addDirPatternExclude(CFSFilter::eRuleEngine, 13, "build-.*"));
        QVERIFY(filter.addPathPatternExclude(CFSFilter::eRuleEngine, 14, "[invalid"));
        qint32 type = 0;
        QVERIFY(filter.isExcluded(CFSFilter::eRuleEngine, "/DOCS/", "secret.TXT", type));
        QCOMPARE(type, 11);
        QVERIFY(filter.isExcluded(CFSFilter::eRuleEngine, "/", "~$report.doc", type));
        QCOMPARE(type, 12);
        QVERIFY(filter.isExcluded(CFSFilter::eRuleEngine, "/", "Build-7", false, type));
        QCOMPARE(type, 13);
        // An invalid expression never matches.
        QVERIFY(!filter.isExcluded(CFSFilter::eRuleEngine, "/", "[invalid", type));
        QVERIFY(filter.isPathFilterActive(CFSFilter::eRuleEngine));
        QVERIFY(!filter.isFileFilterActive(CFSFilter::eRuleEngine));
        QVERIFY(filter.isDirectoryFilterActive(CFSFilter::eWatcher));
        QVERIFY(!filter.isFilePatternFilterActive(CFSFilter::eWatcher));
        QVERIFY(filter.isFilePatternFilterActive(CFSFilter::eScanner));
    }

    void options()
    {
        CFSFilter filter;
        QCOMPARE(filter.addModuleOptions(CFSFilter::eSynchronizer, 2), 0u);
        QCOMPARE(filter.addModuleOptions(CFSFilter::eSynchronizer, 4), 2u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eSynchronizer), 6u);
        QCOMPARE(filter.setModuleOptions(CFSFilter::eSynchronizer, 1), 6u);
        QCOMPARE(filter.getModuleOptions(CFSFilter::eSynchronizer), 1u);
        QCOMPARE(filter.setModuleOptions(CFSFilter::eMessageBuilder, 8), 0u);
    }

    void addAndRemove()
    {
        CFSFilter filter;
        QVERIFY(!filter.addDirectoryExclude(CFSFilter::eWatcher, 9, ".TRASH/"));
        QCOMPARE(filter.getDirectoryExcludes(CFSFilter::eWatcher).at(2).m_Type, 2);
        QVERIFY(filter.addDirectoryExclude(CFSFilter::eSynchronizer, 9, ".TRASH/"));
        QVERIFY(filter.removeDirectoryExclude(CFSFilter::eSynchronizer, ".trash/"));
        QVERIFY(!filter.getAllDirectoryExcludes().contains(CFSFilter::eSynchronizer));
        QVERIFY(!filter.removeDirectoryExclude(CFSFilter::eSynchronizer, ".trash/"));
        QVERIFY(!filter.removeFileExclude(CFSFilter::eWatcher, "absent"));
        QCOMPARE(filter.getFileExcludes(CFSFilter::eWatcher).size(), 6);
        QVERIFY(filter.removeNameSuffixExclude(CFSFilter::eWatcher, ".KORVALUNE"));
        QVERIFY(!filter.getAllNameSuffixExcludes().contains(CFSFilter::eWatcher));
        QVERIFY(filter.getAllNameSuffixExcludes().contains(CFSFilter::eScanner));
    }

    void copies()
    {
        CFSFilter original;
        QVERIFY(original.removeFileExclude(CFSFilter::eWatcher, ".directory"));
        original.setSpaceID(7);
        original.setSpaceRootPath(QStringLiteral("/home/u/Space"));
        const CFSFilter copy(original);
        CFSFilter& copyRef = const_cast<CFSFilter&>(copy);
        QCOMPARE(copyRef.getFileExcludes(CFSFilter::eWatcher).size(), 5);
        QCOMPARE(copy.getSpaceID(), 7u);
        QCOMPARE(copy.getSpaceRootPath(), QStringLiteral("/home/u/Space"));

        CFSFilter assigned;
        assigned.addFileExclude(CFSFilter::eRuleEngine, 3, "extra");
        assigned = original;
        QCOMPARE(assigned.getFileExcludes(CFSFilter::eWatcher).size(), 5);
        QVERIFY(assigned.getFileExcludes(CFSFilter::eRuleEngine).isEmpty());
        QCOMPARE(assigned.getSpaceID(), 7u);

        CFSFilter& self = assigned;
        assigned = self;
        QCOMPARE(assigned.getFileExcludes(CFSFilter::eWatcher).size(), 5);
        QCOMPARE(assigned.getModuleOptions(CFSFilter::eWatcher), 291u);

        assigned.clear();
        QVERIFY(assigned.getAllModuleOptions().isEmpty());
        QVERIFY(assigned.getAllDirectoryExcludes().isEmpty());
        QCOMPARE(assigned.getSpaceID(), 0u);
    }

    // Checks in several threads while another thread keeps assigning new
    // content: no deadlock, and every answer is one of the two contents'.
    void checksDuringAssignments()
    {
        CFSFilter shared;
        CFSFilter withTrash;
        CFSFilter withoutTrash;
        withoutTrash.removeDirectoryExclude(CFSFilter::eWatcher, ".Trash/");
        std::atomic<bool> done{false};
        std::atomic<int> wrongTypes{0};
        QList<QThread*> checkers;
        for (int index = 0; index < 4; ++index) {
            checkers.append(QThread::create([&] {
                while (!done.load()) {
                    qint32 type = 0;
                    if (shared.isExcluded(CFSFilter::eWatcher, "/a/.Trash/", "f", false, type) && type != 2)
                        ++wrongTypes;
                }
            }));
            checkers.last()->start();
        }
        for (int round = 0; round < 300; ++round)
            shared = (round % 2) ? withTrash : withoutTrash;
        done = true;
        for (QThread* checker : qAsConst(checkers)) {
            QVERIFY(checker->wait(10000));
            delete checker;
        }
        QCOMPARE(wrongTypes.load(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CFSFilter)
#include "tst_CFSFilter.moc"
