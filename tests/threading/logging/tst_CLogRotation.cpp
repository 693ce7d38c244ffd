#include <QtTest>

#include "CLogTestHelpers.h"
#include "threading/logging/CLog.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

// Rotation of full log files. A program of its own: in one process with the
// other log tests, the data-driven test that follows it read freed memory of
// the test library's row data.

class tst_CLogRotation : public QObject
{
    Q_OBJECT

private slots:
    void aFullFileIsMovedAsideAndStartedAfresh()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/');
        CLog log(QStringLiteral("log.log"));
        log.setMaxFileBytes(4096);
        QVERIFY(log.start(path, CLog::eDebug, CLog::eFileOnly, CLog::eTruncate, true));
        // An outage's worth of the same failure, from the main thread and a worker.
        for (int i = 0; i < 2000; ++i)
            KL_CRITICAL << "request failed" << i;
        CNamedLogger worker("CWorkerA", 500);
        QVERIFY(worker.startThread());
        QVERIFY(worker.wait(10000));
        log.stop();

        QStringList files = QDir(path).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, QStringList() << QStringLiteral("CWorkerA_log.log") << QStringLiteral("CWorkerA_log.log.1")
                                      << QStringLiteral("MainThread_log.log") << QStringLiteral("MainThread_log.log.1")
                                      << QStringLiteral("log.log"));
        for (const QString& name : files) {
            // A file ends when its last line takes it past the cap.
            QVERIFY2(QFileInfo(path + name).size() < 4096 + 1024, qPrintable(name));
        }
        // The newest lines are in the file, the ones just before beside it.
        const QStringList current = readLines(path + QStringLiteral("MainThread_log.log"));
        const QStringList previous = readLines(path + QStringLiteral("MainThread_log.log.1"));
        QCOMPARE(countMatching(current, QStringLiteral("request failed 1999")), 1);
        QVERIFY(countMatching(current, QStringLiteral("request failed")) > 0);
        QVERIFY(countMatching(previous, QStringLiteral("request failed")) > 0);
        QVERIFY(current.value(1).startsWith(QStringLiteral("Start logging: ")));
        QVERIFY(current.value(1).contains(QStringLiteral("MainThread_log.log.1")));
        QVERIFY(countMatching(previous, QStringLiteral("Continued in a new file: ")) == 1);
    }

};

QTEST_GUILESS_MAIN(tst_CLogRotation)
#include "tst_CLogRotation.moc"
