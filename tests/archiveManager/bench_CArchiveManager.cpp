#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "CWatchDogFixture.h"
#include "archiveManager/CArchiveMover.h"
#include "fsapi/CFSOperations.h"

// Prints how long moving an archive takes beside a plain recursive copy of
// the same folder. KL_BENCH_MOVE_MB sets the archive's size (default 16 MB,
// in blobs of 256 KB); the source lies in memory when possible, so that the
// move has to copy like the plain copy does.
class bench_CArchiveManager : public QObject
{
    Q_OBJECT

private:
    static int megabytes()
    {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("KL_BENCH_MOVE_MB", &ok);
        return ok && value > 0 ? value : 16;
    }

    static void fill(const QString& base, int blobs)
    {
        const QByteArray content(262144, 'x');
        for (int i = 0; i < blobs; ++i) {
            const QString name = QStringLiteral("%1blob%2").arg(QChar('a' + i % 6)).arg(i);
            const QString folder = base + QStringLiteral("archiv/AB12/%1/").arg(name.left(2).toUpper());
            QDir().mkpath(folder);
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
    }

private slots:
    void initTestCase() { CWatchDogFixture::prepareProcessWithoutGui(); }

    void moveBesideCopy()
    {
        const bool memory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
        QTemporaryDir sourceRoot(memory ? QStringLiteral("/dev/shm/klbench-XXXXXX") : QString());
        QTemporaryDir targetRoot;
        const int blobs = megabytes() * 4;
        const QString source = sourceRoot.path() + QStringLiteral("/base/");
        fill(source, blobs);

        QElapsedTimer timer;
        timer.start();
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-r"), source, targetRoot.path() + QStringLiteral("/copy")});
        QVERIFY(copy.waitForFinished(-1));
        QCOMPARE(copy.exitCode(), 0);
        const qint64 copyMs = timer.elapsed();

        CFSOperations fs;
        CArchiveMover mover(fs);
        timer.restart();
        QVERIFY(mover.moveArchive(source, targetRoot.path() + QStringLiteral("/moved")));
        const qint64 moveMs = timer.elapsed();

        qInfo().noquote() << QStringLiteral("%1 MB in %2 blobs%3: move %4 ms, cp -r %5 ms")
                                 .arg(megabytes())
                                 .arg(blobs)
                                 .arg(memory ? QStringLiteral(" from memory to disk") : QString())
                                 .arg(moveMs)
                                 .arg(copyMs);
    }
};

QTEST_GUILESS_MAIN(bench_CArchiveManager)
#include "bench_CArchiveManager.moc"
