#include <QtTest>

#include "CMessageCapture.h"
#include "fsFilter/CFSPlatformFilter.h"

// The filter the modules get: refused names count as excluded, and every
// exclusion outside the quiet classes is reported once.
class tst_CFSPlatformFilter : public QObject
{
    Q_OBJECT

private slots:
    void reports_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("filtered");
        QTest::addColumn<int>("invalid");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("device name") << "/docs/" << "CON" << true << 0 << 0 << 1 << "found invalid path or name 7 \"/docs/\" \"CON\"";
        QTest::newRow("trailing dot") << "/docs/" << "a." << true << 0 << 0 << 1 << "found invalid path or name";
        QTest::newRow("colon") << "/docs/" << "a:b" << true << 0 << 0 << 1 << "found invalid path or name";
        QTest::newRow("invalid folder") << "/a|b/" << "x" << true << 0 << 0 << 1 << "found invalid path or name";
        QTest::newRow("quiet class") << "/.korvalune/" << "x" << true << 4 << 0 << 0 << "";
        QTest::newRow("reported class") << "/a/.Trash/" << "x" << true << 2 << 1 << 0 << "filtering: 7 \"/a/.Trash/\" \"x\" 2";
        QTest::newRow("short name") << "/PROGRA~1/" << "x" << true << -1 << 1 << 0 << "found: 7 \"/PROGRA~1/\" \"x\" 4294967295";
        QTest::newRow("excluded and invalid") << "/a/.Trash/" << "CON" << true << 2 << 1 << 0 << "filtering:";
        QTest::newRow("plain") << "/docs/" << "report.txt" << false << 0 << 0 << 0 << "";
    }

    void reports()
    {
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(bool, excluded);
        QFETCH(int, type);
        QFETCH(int, filtered);
        QFETCH(int, invalid);
        QFETCH(QString, logLine);
        CFSPlatformFilter filter;
        filter.setSpaceID(7);
        QSignalSpy filteredSpy(&filter, &CFSPlatformFilter::pathFiltered);
        QSignalSpy invalidSpy(&filter, &CFSPlatformFilter::pathInvalid);
        CMessageCapture capture;
        qint32 result = 99;
        QCOMPARE(filter.isExcluded(CFSFilter::eWatcher, directory, name, false, result), excluded);
        QCOMPARE(result, type);
        QCOMPARE(filteredSpy.count(), filtered);
        QCOMPARE(invalidSpy.count(), invalid);
        if (filtered) {
            const QList<QVariant> arguments = filteredSpy.first();
            QCOMPARE(arguments.at(0).toUInt(), 7u);
            QCOMPARE(arguments.at(1).toString(), directory);
            QCOMPARE(arguments.at(2).toString(), name);
            QCOMPARE(arguments.at(3).toUInt(), quint32(type));
        }
        if (!logLine.isEmpty())
            QVERIFY(capture.contains(logLine));
        else
            QVERIFY(capture.messages().isEmpty());
    }

    // Each of the eight forms reports once, never twice through the base.
    void everyFormReportsOnce()
    {
        CFSPlatformFilter filter;
        QSignalSpy spy(&filter, &CFSPlatformFilter::pathFiltered);
        const QString root = QStringLiteral("/home/u/Space");
        const QString folder = root + QStringLiteral("/a/.Trash");
        const quint32 watcher = CFSFilter::eWatcher;
        const quint32 options = filter.getModuleOptions(watcher);
        qint32 type = 0;
        QVERIFY(filter.isExcluded(watcher, "/a/.Trash/", "x", type));
        QVERIFY(filter.isExcluded(watcher, "/a/.Trash/", "x", false, type));
        QVERIFY(filter.isExcludedByOptions(watcher, "/a/.Trash/", "x", options, type));
        QVERIFY(filter.isExcludedByOptions(watcher, "/a/.Trash/", "x", options, false, type));
        QVERIFY(filter.isExcludedInSpace(watcher, root, folder, "x", type));
        QVERIFY(filter.isExcludedInSpace(watcher, root, folder, "x", false, type));
        QVERIFY(filter.isExcludedInSpaceByOptions(watcher, root, folder, "x", options, type));
        QVERIFY(filter.isExcludedInSpaceByOptions(watcher, root, folder, "x", options, false, type));
        QCOMPARE(spy.count(), 8);
        for (const QList<QVariant>& arguments : qAsConst(spy))
            QCOMPARE(arguments.at(1).toString(), QStringLiteral("/a/.Trash/"));
    }

    // A refused entry stays on this member unsynchronised; the one log line
    // per entry, whoever asks and however often, says which and why.
    void refusalIsLoggedOnceWithItsReason_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("question mark") << "/docs/" << "why?.txt" << "the name holds the character ?";
        QTest::newRow("quote") << "/docs/" << "say \"hi\".txt" << "the name holds the character \"";
        QTest::newRow("control character") << "/docs/" << "a\001b" << "the name holds the control character 1";
        QTest::newRow("trailing dot") << "/docs/" << "notes." << "the name ends with a blank or a dot";
        QTest::newRow("trailing blank") << "/docs/" << "notes " << "the name ends with a blank or a dot";
        QTest::newRow("device name") << "/docs/" << "aux" << "the name is a reserved device name";
        QTest::newRow("folder") << "/a|b/" << "x.txt" << "the folder path holds the character |";
    }

    void refusalIsLoggedOnceWithItsReason()
    {
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        CFSPlatformFilter filter;
        filter.setSpaceID(7);
        QSignalSpy invalidSpy(&filter, &CFSPlatformFilter::pathInvalid);
        CMessageCapture capture;
        qint32 type = 0;
        for (quint32 module : {quint32(CFSFilter::eWatcher), quint32(CFSFilter::eArchiver), quint32(CFSFilter::eWatcher)})
            QVERIFY(filter.isExcluded(module, directory, name, false, type));
        QCOMPARE(invalidSpy.count(), 3);
        QCOMPARE(CFSPlatformFilter::refusalReason(directory, name), reason);
        int lines = 0;
        for (const QString& message : capture.messages()) {
            if (!message.contains(QLatin1String("found invalid path or name")))
                continue;
            ++lines;
            QVERIFY2(message.contains(name) && message.contains(reason), qPrintable(message));
        }
        QCOMPARE(lines, 1);
        // Another entry is logged for itself.
        QVERIFY(filter.isExcluded(CFSFilter::eWatcher, directory, QStringLiteral("CON"), false, type));
        QCOMPARE(capture.messages().filter(QStringLiteral("found invalid path or name")).size(), 2);
    }

    void plainEntryHasNoRefusalReason()
    {
        QVERIFY(CFSPlatformFilter::refusalReason(QStringLiteral("/docs/"), QStringLiteral("report.txt")).isEmpty());
        QVERIFY(CFSPlatformFilter::refusalReason(QStringLiteral("/"), QStringLiteral("con.txt")).isEmpty());
    }

    void copyKeepsTheSpace()
    {
        CFSPlatformFilter original;
        original.setSpaceID(3);
        original.addFileExclude(CFSFilter::eWatcher, 5, QStringLiteral("secret"));
        const CFSPlatformFilter copy(original);
        CFSPlatformFilter& copied = const_cast<CFSPlatformFilter&>(copy);
        QSignalSpy spy(&copied, &CFSPlatformFilter::pathFiltered);
        qint32 type = 0;
        QVERIFY(copied.isExcluded(CFSFilter::eWatcher, "/", "secret", false, type));
        QCOMPARE(spy.first().at(0).toUInt(), 3u);
        QCOMPARE(spy.first().at(3).toUInt(), 5u);
    }
};

QTEST_GUILESS_MAIN(tst_CFSPlatformFilter)
#include "tst_CFSPlatformFilter.moc"
