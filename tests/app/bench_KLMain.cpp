#include <QtTest>

#include <algorithm>

#include "CBenchSize.h"
#include "CKorvaluneInstance.h"

// How long the real program takes from its process start to "ready" (the end
// of the start-up sequence, logged in the main log): on a fresh data folder,
// which unpacks the database template and creates the data folder's files,
// and on one a previous run left behind. Figures only; nothing is asserted
// about them.
class bench_KLMain : public QObject
{
    Q_OBJECT

private:
    const int s_FreshRuns = int(CBenchSize::pick(2, 1));
    const int s_ExistingRuns = int(CBenchSize::pick(3, 1));

    // Milliseconds from the start to the run's own "ready"; -1 when it never came.
    static qint64 timeToReady(CKorvaluneInstance& instance, QProcess*& process)
    {
        QElapsedTimer timer;
        timer.start();
        process = instance.start(QStringList() << QStringLiteral("autostart"));
        // The run's own log section: a later start finds the earlier run's
        // log until it has moved it aside.
        if (!instance.waitForLogOf(process, QStringLiteral("] ready"), 120000))
            return -1;
        return timer.elapsed();
    }

    // The previous run launched its server's shutdown without waiting; a
    // start while that server still stops would time the stop as well.
    static bool waitForServerGone(const CKorvaluneInstance& instance)
    {
        const QString pidFile = instance.dataPath() + QStringLiteral("mysql/data/Korvalune2Database.pid");
        QDeadlineTimer deadline(60000);
        while (QFileInfo::exists(pidFile) && !deadline.hasExpired())
            QTest::qWait(50);
        return !QFileInfo::exists(pidFile);
    }

    static void report(const char* what, QList<qint64> figures)
    {
        QStringList texts;
        for (qint64 figure : qAsConst(figures))
            texts << QString::number(figure);
        std::sort(figures.begin(), figures.end());
        qInfo().noquote() << QStringLiteral("start to ready, %1: median %2 ms (runs: %3 ms)")
                                 .arg(QLatin1String(what))
                                 .arg(figures.at(figures.size() / 2))
                                 .arg(texts.join(QStringLiteral(", ")));
    }

private slots:
    void startToReady()
    {
        QList<qint64> fresh;
        QList<qint64> existing;
        for (int i = 0; i < s_FreshRuns; ++i) {
            CKorvaluneInstance instance;
            QVERIFY(instance.isValid());
            QProcess* process = nullptr;
            const qint64 first = timeToReady(instance, process);
            QVERIFY2(first >= 0, qPrintable(instance.mainLog().right(2000)));
            fresh << first;
            QCOMPARE(instance.stop(process), 0);

            // Later starts on the same data folder, each after a shutdown.
            for (int j = 0; i == 0 && j < s_ExistingRuns; ++j) {
                QVERIFY(waitForServerGone(instance));
                const qint64 again = timeToReady(instance, process);
                QVERIFY2(again >= 0, qPrintable(instance.mainLog().right(2000)));
                existing << again;
                QCOMPARE(instance.stop(process), 0);
            }
        }
        report("fresh data folder", fresh);
        report("existing data folder", existing);
    }
};

QTEST_GUILESS_MAIN(bench_KLMain)
#include "bench_KLMain.moc"
