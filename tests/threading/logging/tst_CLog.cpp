#include <QtTest>

#include "CLogTestHelpers.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/CLog.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
const QString kDashes(80, QLatin1Char('-'));
const QRegularExpression kDatedLine(
    QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d  \\[(Debug|Warning|Critical|Fatal)\\] +(.*)$"));

int s_Evaluations = 0;
int countedValue()
{
    return ++s_Evaluations;
}
} // namespace

class tst_CLog : public QObject
{
    Q_OBJECT

private slots:
    void perThreadFilesWithBanners()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/');
        CLog log(QStringLiteral("log.log"));
        QVERIFY(log.start(path, CLog::eDebug, CLog::eFileOnly, CLog::eTruncate, true));
        KL_WARNING << "from main";
        criticalAssert("ok", "x.cpp", 1);
        CNamedLogger a("CWorkerA", 3), b("CWorkerB", 3), c("CWorkerA", 2);
        for (CNamedLogger* t : {&a, &b, &c}) {
            QVERIFY(t->startThread());
            QVERIFY(t->wait(10000));
        }
        log.stop();

        QStringList files = QDir(path).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, QStringList() << QStringLiteral("CWorkerA_log.log") << QStringLiteral("CWorkerB_log.log")
                                      << QStringLiteral("MainThread_log.log") << QStringLiteral("log.log"));
        for (const QString& name : files) {
            const QStringList lines = readLines(path + name);
            QCOMPARE(lines.value(0), kDashes);
            QVERIFY(lines.value(1).startsWith(QStringLiteral("Start logging: ")));
            QCOMPARE(lines.value(2), kDashes);
            // The stop banner closes every file.
            QCOMPARE(lines.value(lines.size() - 4), kDashes);
            QVERIFY(lines.value(lines.size() - 3).startsWith(QStringLiteral("Stop logging: ")));
        }
        const QStringList main = readLines(path + QStringLiteral("log.log"));
        QCOMPARE(countMatching(main, QStringLiteral("ASSERT: \"ok\" in file x.cpp, line 1")), 1);
        QCOMPARE(countMatching(main, QStringLiteral("from main")), 0);
        QCOMPARE(countMatching(readLines(path + QStringLiteral("MainThread_log.log")), QStringLiteral("from main")), 1);
        // Two threads of one name share their file.
        QCOMPARE(countMatching(readLines(path + QStringLiteral("CWorkerA_log.log")), QStringLiteral("of CWorkerA")), 5);
        QCOMPARE(log.getThreadFileNames(), QStringList());
    }

    void restartTruncates()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/');
        CLog log(QStringLiteral("log.log"));
        for (int run = 0; run < 2; ++run) {
            QVERIFY(log.start(path, CLog::eDebug, CLog::eFileOnly, CLog::eTruncate, true));
            KL_WARNING << "run" << run;
            qWarning("plain %d", run);
            log.stop();
        }
        const QStringList threadLines = readLines(path + QStringLiteral("MainThread_log.log"));
        QCOMPARE(countMatching(threadLines, QStringLiteral("run 0")), 0);
        QCOMPARE(countMatching(threadLines, QStringLiteral("run 1")), 1);
        const QStringList mainLines = readLines(path + QStringLiteral("log.log"));
        QCOMPARE(countMatching(mainLines, QStringLiteral("plain 0")), 0);
        QCOMPARE(countMatching(mainLines, QStringLiteral("plain 1")), 1);
    }

    void levelFilterAndTags_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("none") << 0 << QStringList();
        QTest::newRow("fatal") << 1 << QStringList();
        QTest::newRow("critical") << 2 << (QStringList() << QStringLiteral(" [Critical]  c"));
        QTest::newRow("warning") << 3
                                 << (QStringList() << QStringLiteral(" [Warning]   w") << QStringLiteral(" [Critical]  c"));
        QTest::newRow("debug") << 4
                               << (QStringList() << QStringLiteral(" [Debug]     d") << QStringLiteral(" [Warning]   w")
                                                 << QStringLiteral(" [Critical]  c"));
    }

    void levelFilterAndTags()
    {
        QFETCH(int, level);
        QFETCH(QStringList, written);
        QTemporaryDir dir;
        CLog log(QStringLiteral("log.log"));
        QVERIFY(log.start(dir.path() + QLatin1Char('/'), level, CLog::eFileOnly, CLog::eTruncate, false));
        qDebug("d");
        qWarning("w");
        qCritical("c");
        log.stop();
        QStringList lines;
        for (const QString& line : readLines(dir.path() + QStringLiteral("/log.log"))) {
            const QRegularExpressionMatch match = kDatedLine.match(line);
            if (match.hasMatch())
                lines << line.mid(22);
        }
        QCOMPARE(lines, written);
    }

    void enabledFollowsLevel()
    {
        CLog log(QStringLiteral("x"));
        log.setLogLevel(CLog::eWarning);
        QVERIFY(!log.isEnabled(QtDebugMsg));
        QVERIFY(log.isEnabled(QtWarningMsg));
        QVERIFY(log.isEnabled(QtFatalMsg));
        QVERIFY(!log.isEnabled(QtInfoMsg));
        log.setLogLevel(CLog::eNone);
        QVERIFY(!log.isEnabled(QtFatalMsg));
    }

    void changeLogLevelSignalsOnlyRealChanges()
    {
        CLog log(QStringLiteral("x"));
        QSignalSpy spy(&log, &CLog::logLevelChanged);
        log.changeLogLevel(5);
        log.changeLogLevel(3);
        QCOMPARE(spy.count(), 0);
        log.changeLogLevel(4);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), 4u);
        QCOMPARE(log.setLogLevel(9), 4);
        QCOMPARE(log.getLogLevel(), 9);
        QCOMPARE(spy.count(), 1);
    }

    void filteredLinesAreNeverBuilt()
    {
        QTemporaryDir dir;
        CLog log(QStringLiteral("log.log"));
        QVERIFY(log.start(dir.path() + QLatin1Char('/'), CLog::eWarning, CLog::eFileOnly, CLog::eTruncate, false));
        s_Evaluations = 0;
        KL_DEBUG << countedValue();
        QCOMPARE(s_Evaluations, 0);
        KL_WARNING << countedValue();
        QCOMPARE(s_Evaluations, 1);
        log.changeLogLevel(CLog::eDebug);
        KL_DEBUG << countedValue();
        QCOMPARE(s_Evaluations, 2);
        log.stop();
        // Without a log writer every line goes on to Qt's own output.
        KL_DEBUG << countedValue();
        QCOMPARE(s_Evaluations, 3);
    }

    void timestampedNamesNeverCollide()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/');
        CLog first(QStringLiteral("log.log"));
        CLog second(QStringLiteral("log.log"));
        QVERIFY(first.start(path, CLog::eDebug, CLog::eFileOnly, CLog::eTimestamped, false));
        QVERIFY(second.start(path, CLog::eDebug, CLog::eFileOnly, CLog::eTimestamped, false));
        second.stop();
        first.stop();
        const QStringList files = QDir(path).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        for (const QString& name : files)
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}_log\\.log$")).match(name).hasMatch());
    }

    void unopenableMainFileInstallsNoHandler()
    {
        CLog log(QStringLiteral("log.log"));
        QVERIFY(!log.start(QStringLiteral("/nonexistent-folder-kl/"), CLog::eDebug, CLog::eFileOnly, CLog::eTruncate,
                           false));
        QSignalSpy spy(&log, &CLog::newLogMessage);
        qWarning("not for this log");
        QCOMPARE(spy.count(), 0);
    }

    void nonFileModeNeedsNoFile()
    {
        CLog log{QString()};
        QCOMPARE(log.getFileName(), QStringLiteral("log.txt"));
        QVERIFY(log.start(QStringLiteral("/nonexistent-folder-kl/"), CLog::eDebug, 7, CLog::eTruncate, false));
        QSignalSpy spy(&log, &CLog::newLogMessage);
        qWarning("announced only");
        QCOMPARE(spy.count(), 1);
        log.stop();
    }

    void manyThreadsNeverInterleave()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/');
        CLog log(QStringLiteral("log.log"));
        QVERIFY(log.start(path, CLog::eDebug, CLog::eFileOnly, CLog::eTruncate, true));
        // A queued receiver in this thread sees every line without deadlocking the writer.
        int announced = 0;
        QObject receiver;
        QVERIFY(connect(&log, &CLog::newLogMessage, &receiver, [&announced](const QString& text) {
                            if (text.contains(QStringLiteral(" of CBusyThread")))
                                ++announced;
                        },
                        Qt::QueuedConnection));
        constexpr int kThreads = 8;
        constexpr int kLines = 2000;
        QVector<CNamedLogger*> threads;
        for (int i = 0; i < kThreads; ++i) {
            const QByteArray name = "CBusyThread" + QByteArray::number(i % 4);
            threads << new CNamedLogger(qstrdup(name.constData()), kLines);
        }
        for (CNamedLogger* t : threads)
            QVERIFY(t->startThread());
        for (CNamedLogger* t : threads)
            QVERIFY(t->wait(60000));
        QTRY_COMPARE_WITH_TIMEOUT(announced, kThreads * kLines, 30000);
        log.stop();
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("CBusyThread%1").arg(i);
            const QStringList lines = readLines(path + name + QStringLiteral("_log.log"));
            int dated = 0;
            for (const QString& line : lines) {
                if (line.isEmpty() || line == kDashes || line.startsWith(QStringLiteral("Start logging")) ||
                    line.startsWith(QStringLiteral("Stop logging")))
                    continue;
                const QRegularExpressionMatch match = kDatedLine.match(line);
                QVERIFY2(match.hasMatch(), qPrintable(line));
                // Every line is whole: the thread's own lines end as written.
                if (line.contains(QStringLiteral(" : runMethod ] "))) {
                    QVERIFY2(QRegularExpression(QStringLiteral("\\] line \\d+ of %1$").arg(name)).match(line).hasMatch(),
                             qPrintable(line));
                    ++dated;
                }
            }
            QCOMPARE(dated, 2 * kLines);
        }
        for (CNamedLogger* t : threads)
            delete t;
    }
};

QTEST_GUILESS_MAIN(tst_CLog)
#include "tst_CLog.moc"
