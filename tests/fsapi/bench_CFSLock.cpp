#include <QtTest>

#include <QElapsedTimer>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "CBenchSize.h"
#include "fsapi/CFSLock.h"

// Open-file checks per second on this machine's process table, with 2,000
// more descriptors held open by this process (the archiver asks once per
// changed file). KL_BENCH_LOCK_CALLS sets the number of checks.
class bench_CFSLock : public QObject
{
    Q_OBJECT

private:
    static double checksPerSecond(const QString& path, int calls)
    {
        QElapsedTimer timer;
        timer.start();
        for (int call = 0; call < calls; ++call) {
            CFSLock lock(path);
            if (!lock.isNotOpened())
                return -1;
        }
        return calls * 1000.0 / qMax<qint64>(1, timer.elapsed());
    }

private slots:
    void checksWithManyOpenDescriptors()
    {
        const int calls = qEnvironmentVariableIsSet("KL_BENCH_LOCK_CALLS")
                              ? qEnvironmentVariableIntValue("KL_BENCH_LOCK_CALLS")
                              : int(CBenchSize::pick(20, 2));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("checked"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const double plain = checksPerSecond(path, calls);
        QVERIFY(plain > 0);

        struct rlimit limit;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_cur < 4096 && limit.rlim_max >= 4096) {
            limit.rlim_cur = 4096;
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        }
        QVector<int> descriptors;
        for (int index = 0; index < 2000; ++index) {
            const QString other = dir.filePath(QStringLiteral("held%1").arg(index));
            const int descriptor = ::open(QFile::encodeName(other).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(descriptor >= 0);
            descriptors.append(descriptor);
        }
        const double loaded = checksPerSecond(path, calls);
        for (const int descriptor : qAsConst(descriptors))
            ::close(descriptor);
        QVERIFY(loaded > 0);
        qInfo("isNotOpened: %.1f checks/s; with 2,000 more open descriptors: %.1f checks/s (%d checks each)", plain,
              loaded, calls);
    }
};

QTEST_GUILESS_MAIN(bench_CFSLock)
#include "bench_CFSLock.moc"
