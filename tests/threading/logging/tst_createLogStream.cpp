#include <QtTest>

#include "CHelperProcess.h"
#include "CMessageCapture.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
class CLoggingThread : public CBasicThread
{
public:
    explicit CLoggingThread(const char* name)
        : CBasicThread(false, nullptr, name)
    {
    }

protected:
    int runMethod() override
    {
        createLogStream("src/watchdog/CWatchDog.cpp", "runMethod", 17, eLogWarning) << "from worker";
        return 0;
    }
};

class CPlainThread : public QThread
{
protected:
    void run() override { createLogStream("plain.cpp", "run", 5, eLogWarning) << "from plain"; }
};
} // namespace

class tst_createLogStream : public QObject
{
    Q_OBJECT

private slots:
    void prefixInMainThread()
    {
        CMessageCapture capture;
        createLogStream("../../../../src/threading/threads/CBasicThread.cpp", "startThread", 42, eLogWarning)
            << "text" << 5 << QStringLiteral("quoted \"not\"");
        const QStringList lines = capture.messages(QtWarningMsg);
        QCOMPARE(lines.size(), 1);
        // Items are written as they stand: no quotes, no escapes.
        QCOMPARE(lines.first(),
                 QStringLiteral("[ -1 : MainThread ] [ CBasicThread.cpp : 42 : startThread ] text 5 quoted \"not\""));
    }

    void sourcePathForms_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("field");
        QTest::newRow("relative") << QByteArray("../../../../src/threading/threads/CBasicThread.h")
                                  << QStringLiteral("CBasicThread.h");
        QTest::newRow("no separator") << QByteArray("CBasicThread") << QStringLiteral("CBasicThread");
        QTest::newRow("trailing separator") << QByteArray("src/threading/") << QString();
        QTest::newRow("empty") << QByteArray("") << QString();
    }

    void sourcePathForms()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, field);
        CMessageCapture capture;
        createLogStream(path.constData(), "f", 1, eLogDebug);
        QCOMPARE(capture.messages(QtDebugMsg).value(0),
                 QStringLiteral("[ -1 : MainThread ] [ %1 : 1 : f ]").arg(field));
    }

    void levelsMapToMessageTypes()
    {
        CMessageCapture capture;
        createLogStream("a.cpp", "f", 1, eLogDebug) << "d";
        createLogStream("a.cpp", "f", 1, eLogWarning) << "w";
        createLogStream("a.cpp", "f", 1, eLogCritical) << "c";
        QCOMPARE(capture.messages(QtDebugMsg).size(), 1);
        QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 1);
    }

    void workerThreadNameAndId()
    {
        CMessageCapture capture;
        CLoggingThread thread("CWatchDogThread");
        QVERIFY(thread.startThread());
        QVERIFY(thread.wait(10000));
        const QStringList lines = capture.matching(QStringLiteral("from worker"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), QStringLiteral("[ %1 : CWatchDogThread ] [ CWatchDog.cpp : 17 : runMethod ] from worker")
                                    .arg(thread.getThreadID()));
    }

    void plainQtThreadCountsAsMainThread()
    {
        CMessageCapture capture;
        CPlainThread thread;
        thread.start();
        QVERIFY(thread.wait(10000));
        QCOMPARE(capture.matching(QStringLiteral("from plain")).value(0),
                 QStringLiteral("[ -1 : MainThread ] [ plain.cpp : 5 : run ] from plain"));
    }

    void copiesEmitOneLine()
    {
        CMessageCapture capture;
        {
            QDebug first = createLogStream("a.cpp", "f", 3, eLogWarning);
            first << "one";
            QDebug second = first;
            second << "two";
            QVERIFY(capture.messages().isEmpty());
        }
        QCOMPARE(capture.messages(), QStringList() << QStringLiteral("[ -1 : MainThread ] [ a.cpp : 3 : f ] one two"));
    }

    void macroSuppliesPlace()
    {
        CMessageCapture capture;
        const int line = __LINE__ + 1;
        KL_WARNING << "via macro";
        QCOMPARE(capture.messages().value(0),
                 QStringLiteral("[ -1 : MainThread ] [ tst_createLogStream.cpp : %1 : macroSuppliesPlace ] via macro")
                     .arg(line));
    }

    void fatalLineEndsProcess_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stream") << QStringLiteral("fatal-stream")
                                << QStringLiteral("[ -1 : MainThread ] [ klDeathHelper.cpp : ");
        QTest::newRow("formatted") << QStringLiteral("fatal-message")
                                   << QStringLiteral("[ -1 : MainThread ] [ klDeathHelper.cpp : ");
        QTest::newRow("assert") << QStringLiteral("fatal-assert") << QStringLiteral("ASSERT: \"ok\" in file ");
    }

    void fatalLineEndsProcess()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        const CHelperProcess::TResult result = CHelperProcess::runDeathHelper({mode});
        QVERIFY(result.started);
        QVERIFY(result.finished);
        // Qt's fatal output aborts: the process dies of a signal, after the line is written.
        QCOMPARE(result.exitStatus, QProcess::CrashExit);
        QVERIFY2(result.output.contains(QStringLiteral(" [Fatal]     ") + expected), qPrintable(result.output));
        QVERIFY(!result.output.contains(QStringLiteral("still running")));
    }
};

QTEST_GUILESS_MAIN(tst_createLogStream)
#include "tst_createLogStream.moc"
