#include <QtTest>

#include <QElapsedTimer>
#include <QRandomGenerator>

#include "CBenchSize.h"
#include "fsapi/CFSOperations.h"

// Copies one file with copyFile and with cp on the same disk in one run and
// prints both rates. KL_BENCH_COPY_MIB sets the size (1024 for 1 GiB); the
// default keeps the run short.
class bench_copyFile : public QObject
{
    Q_OBJECT

private slots:
    void copyAgainstCp()
    {
        const qint64 mebibytes = qEnvironmentVariableIsSet("KL_BENCH_COPY_MIB")
                                     ? qEnvironmentVariableIntValue("KL_BENCH_COPY_MIB")
                                     : CBenchSize::pick(32, 2);
        QVERIFY(mebibytes > 0);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray block(1024 * 1024, Qt::Uninitialized);
            QRandomGenerator generator(17);
            for (qint64 index = 0; index < mebibytes; ++index) {
                generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                QCOMPARE(file.write(block), qint64(block.size()));
            }
        }
        CFSOperations operations;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(operations.copyFile(source, dir.filePath(QStringLiteral("copied")), false, false, false));
        const qint64 ownMs = qMax<qint64>(1, timer.elapsed());

        timer.restart();
        QProcess cp;
        cp.start(QStringLiteral("cp"), {source, dir.filePath(QStringLiteral("cp-copied"))});
        QVERIFY(cp.waitForFinished(-1));
        QCOMPARE(cp.exitCode(), 0);
        const qint64 cpMs = qMax<qint64>(1, timer.elapsed());

        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("copied"))).size(), mebibytes * 1024 * 1024);
        qInfo("copyFile of %lld MiB: %lld ms (%.1f MiB/s); cp: %lld ms (%.1f MiB/s); ratio %.2f", mebibytes, ownMs,
              mebibytes * 1000.0 / ownMs, cpMs, mebibytes * 1000.0 / cpMs, double(ownMs) / double(cpMs));
    }
};

QTEST_GUILESS_MAIN(bench_copyFile)
#include "bench_copyFile.moc"
