#include <QtTest>

#include <unistd.h>

#include "CMessageCapture.h"
#include "app/linux/CKorvaluneLauncherPrivate_Linux.h"
#include "fsapi/CFSOperations.h"

// Whether a pid file names a running instance of this user's program: the
// name in the file must be the process's, and the process must be the user's.
class tst_CKorvaluneLauncherPrivate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder;

    // A pid file of the launcher's form for the pid, its last line the name.
    QFileInfo writePidFile(qint64 pid, const QByteArray& content)
    {
        const QString path = m_Folder.filePath(QStringLiteral("kl2_%1.pid").arg(pid));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QFileInfo();
        file.write(content);
        return QFileInfo(path);
    }

private slots:
    void pidFileNamesAnInstance_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("instance");
        QTest::newRow("the user's process of that name") << false << QByteArray("12\nsleep\n") << true;
        QTest::newRow("another name") << false << QByteArray("12\nKorvalune\n") << false;
        // An empty name would be contained in every process name.
        QTest::newRow("empty name") << false << QByteArray("12\n\n") << false;
        QTest::newRow("empty file") << false << QByteArray() << false;
        QTest::newRow("another user's process of that name") << true << QByteArray("12\nsleep\n") << false;
    }

    void pidFileNamesAnInstance()
    {
        QFETCH(bool, otherUser);
        QFETCH(QByteArray, content);
        QFETCH(bool, instance);
        if (otherUser && ::getuid() != 0)
            QSKIP("starting a process of another user needs root");
        QProcess process;
        if (otherUser) {
            process.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), QStringLiteral("sleep"), QStringLiteral("60")});
        } else {
            process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        }
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        // setpriv replaces itself with the program: wait until it has.
        QTRY_VERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QStringLiteral("/sleep")));
        const QFileInfo pidFile = writePidFile(pid, content);
        QVERIFY(pidFile.exists());

        CMessageCapture capture;
        CFSOperations fsOperations;
        const CKorvaluneLauncherPrivate launcher;
        QCOMPARE(launcher.isAnotherKorvaluneProcess(pidFile, QDir(QStringLiteral("/proc/%1").arg(pid)), fsOperations),
                 instance);
        process.kill();
        process.waitForFinished();
    }

    void ownProcessIsNeverAnother()
    {
        const QFileInfo pidFile = writePidFile(::getpid(), "1\ntst_CKorvaluneLauncherPrivate\n");
        CFSOperations fsOperations;
        const CKorvaluneLauncherPrivate launcher;
        QVERIFY(!launcher.isAnotherKorvaluneProcess(pidFile, QDir(QStringLiteral("/proc/self")), fsOperations));
    }

    void processIdOfAPidFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("pid");
        QTest::newRow("pid") << "kl2_4711.pid" << "4711";
        QTest::newRow("alias of the reading process") << "kl2_self.pid" << "";
        QTest::newRow("alias of the reading thread") << "kl2_thread-self.pid" << "";
        QTest::newRow("no number") << "kl2_.pid" << "";
        QTest::newRow("zero") << "kl2_0.pid" << "";
        QTest::newRow("negative") << "kl2_-12.pid" << "";
        QTest::newRow("sign") << "kl2_+12.pid" << "";
        QTest::newRow("leading zero") << "kl2_012.pid" << "";
        QTest::newRow("folder climb") << "kl2_../12.pid" << "";
        QTest::newRow("number and more") << "kl2_12x.pid" << "";
        QTest::newRow("prefix twice") << "kl2_kl2_12.pid" << "";
        QTest::newRow("suffix inside") << "kl2_1.pid2.pid" << "";
    }

    void processIdOfAPidFileName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, pid);
        QCOMPARE(CKorvaluneLauncherPrivate::processIdText(fileName), pid);
    }

    // "/proc/self" is whoever reads it: a file named after it must never
    // make the starting program its own running instance.
    void pidFileNamedAfterAnAliasIsNoInstance()
    {
        const QString path = m_Folder.filePath(QStringLiteral("kl2_self.pid"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("1\ntst_CKorvalune\n");
        file.close();
        CMessageCapture capture;
        CFSOperations fsOperations;
        const CKorvaluneLauncherPrivate launcher;
        QVERIFY(!launcher.isAnotherKorvaluneProcess(QFileInfo(path), QDir(QStringLiteral("/proc/self")), fsOperations));
    }

    void endedProcessIsNoInstance()
    {
        QProcess process;
        process.start(QStringLiteral("true"), QStringList());
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        QVERIFY(process.waitForFinished());
        const QFileInfo pidFile = writePidFile(pid, "1\ntrue\n");
        CMessageCapture capture;
        CFSOperations fsOperations;
        const CKorvaluneLauncherPrivate launcher;
        QVERIFY(!launcher.isAnotherKorvaluneProcess(pidFile, QDir(QStringLiteral("/proc/%1").arg(pid)), fsOperations));
        QVERIFY(capture.contains(QStringLiteral("statusFile does not exist")));
    }
};

QTEST_GUILESS_MAIN(tst_CKorvaluneLauncherPrivate)
#include "tst_CKorvaluneLauncherPrivate.moc"
