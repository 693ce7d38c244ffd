#include <QtTest>

#include <atomic>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "threading/logging/CLogBackup.h"
#include "threading/logging/CLogBackupThread.h"

namespace
{
// Asks the running backup to stop when it logs its first deletion inside
// the old-logs folder, so that the abort lands in the middle of the walk.
class CAbortOnFirstDeletion
{
public:
    explicit CAbortOnFirstDeletion(CLogBackup* backup)
    {
        s_Backup = backup;
        s_Aborted = false;
        s_Messages.clear();
        m_Previous = qInstallMessageHandler(&CAbortOnFirstDeletion::handler);
    }
    ~CAbortOnFirstDeletion()
    {
        qInstallMessageHandler(m_Previous);
        s_Backup = nullptr;
    }
    static QStringList messages()
    {
        QMutexLocker lock(&s_Mutex);
        return s_Messages;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        {
            QMutexLocker lock(&s_Mutex);
            s_Messages << message;
        }
        if (message.contains(QLatin1String("deleting:")) && !s_Aborted.exchange(true))
            s_Backup->setAbort(true);
    }

    QtMessageHandler m_Previous;
    static CLogBackup* s_Backup;
    static std::atomic<bool> s_Aborted;
    static QMutex s_Mutex;
    static QStringList s_Messages;
};

CLogBackup* CAbortOnFirstDeletion::s_Backup = nullptr;
std::atomic<bool> CAbortOnFirstDeletion::s_Aborted{false};
QMutex CAbortOnFirstDeletion::s_Mutex;
QStringList CAbortOnFirstDeletion::s_Messages;

void touch(const QString& path, const QByteArray& content = QByteArray("log line\n"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// The names in an archive, read by an independent zip implementation.
QStringList archiveNames(const QString& archive)
{
    const CToolProcess::TResult result = CToolProcess::pythonCode(
        QStringLiteral("import sys, zipfile\nfor n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()): print(n)"),
        {archive});
    if (!result.ok)
        return QStringList{QStringLiteral("unreadable: ") + QString::fromLocal8Bit(result.errors)};
    return QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class tst_CLogBackup : public QObject
{
    Q_OBJECT

private slots:
    void oldLogsBecomeOneArchive()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("logs_old"));
        const QString backups = dir.filePath(QStringLiteral("logs_backup/"));
        touch(source + QStringLiteral("/log.log"));
        touch(source + QStringLiteral("/MainThread_log.log"));
        touch(source + QStringLiteral("/.hidden"));
        touch(source + QStringLiteral("/db/Korvalune2DataBase.err"));

        CLogBackup backup(source, backups, QStringLiteral("logs.zip"), 5);
        CLogBackupThread thread;
        QVERIFY(thread.startThread(&backup));
        QVERIFY(thread.wait(30000));
        QCOMPARE(thread.getExitCode(), 0);

        QVERIFY(!QFileInfo::exists(source));
        const QStringList archives = fileNames(backups);
        QCOMPARE(archives.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^old_\\d{8}_\\d{6}_logs\\.zip$")).match(archives.first()).hasMatch(),
                 qPrintable(archives.first()));
        const QStringList names = archiveNames(backups + archives.first());
        for (const QString& expected : {QStringLiteral("log.log"), QStringLiteral("MainThread_log.log"),
                                        QStringLiteral(".hidden"), QStringLiteral("db/Korvalune2DataBase.err")})
            QVERIFY2(names.contains(expected) || names.contains(QStringLiteral("logs_old/") + expected),
                     qPrintable(names.join(QLatin1Char(','))));
    }

    void newestArchivesStay_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("remaining");
        QStringList seven;
        for (int day = 1; day <= 7; ++day)
            seven << QStringLiteral("old_2020010%1_000000_logs.zip").arg(day);
        QTest::newRow("seven archives and strays")
            << (seven + QStringList{QStringLiteral("notes.txt"), QStringLiteral("fragment/part.log")}) << QStringList(seven.mid(2));
        const QStringList five(seven.mid(0, 5));
        QTest::newRow("archive name in capitals counts")
            << (five + QStringList{QStringLiteral("zz_LOGS.ZIP")})
            << (QStringList(five.mid(1)) + QStringList{QStringLiteral("zz_LOGS.ZIP")});
    }

    void newestArchivesStay()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, remaining);
        QTemporaryDir dir;
        const QString backups = dir.path() + QLatin1Char('/');
        for (const QString& name : present)
            touch(backups + name);
        CMessageCapture capture;
        CLogBackup backup(QString(), backups, QStringLiteral("logs.zip"), 5);
        QVERIFY(backup.removeOldBackups());
        QCOMPARE(fileNames(backups), remaining);
        if (present.contains(QStringLiteral("notes.txt")))
            QVERIFY(capture.contains(QStringLiteral("deleting unknown fragment: %1notes.txt").arg(backups)));
        QVERIFY(capture.contains(QStringLiteral("deleting old backup:")));
    }

    void missingSourceChangesNothing()
    {
        QTemporaryDir dir;
        const QString backups = dir.filePath(QStringLiteral("logs_backup/"));
        CLogBackup backup(dir.filePath(QStringLiteral("logs_old")), backups, QStringLiteral("logs.zip"), 5);
        QVERIFY(backup.processBackup());
        QVERIFY(!QFileInfo::exists(backups));
    }

    void sameSecondGivesTheSameName()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("logs_old"));
        const QString backups = dir.filePath(QStringLiteral("logs_backup/"));
        CLogBackup backup(source, backups, QStringLiteral("logs.zip"), 5);
        // Start right after a second begins, so that both runs fall into it.
        const qint64 previous = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() != previous, 2000);
        const QString started = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        touch(source + QStringLiteral("/log.log"));
        QVERIFY(backup.processBackup());
        touch(source + QStringLiteral("/log.log"));
        CMessageCapture capture;
        const bool secondRun = backup.processBackup();
        if (QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) == started) {
            // The archive exists: the zipper refuses to replace it.
            QVERIFY(!secondRun);
            QVERIFY(capture.contains(QStringLiteral("failed to zip logs:")));
            QVERIFY(QFileInfo::exists(source + QStringLiteral("/log.log")));
            QCOMPARE(fileNames(backups).size(), 1);
        } else {
            QVERIFY(secondRun);
            QCOMPARE(fileNames(backups).size(), 2);
        }
    }

    void abortDuringTheWalk()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("logs_old"));
        const QString backups = dir.filePath(QStringLiteral("logs_backup/"));
        QVERIFY(QDir().mkpath(source));
        for (int i = 0; i < 400; ++i)
            touch(source + QStringLiteral("/thread%1_log.log").arg(i, 4, 10, QLatin1Char('0')), "x");

        CLogBackup backup(source, backups, QStringLiteral("logs.zip"), 5);
        CLogBackupThread thread;
        {
            CAbortOnFirstDeletion trigger(&backup);
            QVERIFY(thread.startThread(&backup));
            QVERIFY(thread.wait(30000));
        }
        QCOMPARE(thread.getExitCode(), 1);
        const QStringList messages = CAbortOnFirstDeletion::messages();
        QVERIFY(!messages.filter(QStringLiteral("aborting ...")).isEmpty());
        QVERIFY(!messages.filter(QStringLiteral("failed to clean logs dir:")).isEmpty());
        // The archive stays; the old logs were only partly deleted.
        QCOMPARE(fileNames(backups).size(), 1);
        const int left = fileNames(source).size();
        QVERIFY2(left > 300 && left < 400, qPrintable(QString::number(left)));
        // The flag is cleared again: a later run starts un-aborted.
        QVERIFY(!backup.isAborted());
    }

    void abortBeforeTheStart()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("logs_old"));
        touch(source + QStringLiteral("/log.log"));
        CLogBackup backup(source, dir.filePath(QStringLiteral("logs_backup/")), QStringLiteral("logs.zip"), 5);
        backup.abort();
        CMessageCapture capture;
        QVERIFY(!backup.processBackup());
        QVERIFY(capture.contains(QStringLiteral("aborting ...")));
        QVERIFY(QFileInfo::exists(source + QStringLiteral("/log.log")));
        QVERIFY(backup.processBackup());
        QVERIFY(!QFileInfo::exists(source));
    }

    void symbolicLinkKeepsTheFolder()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("logs_old"));
        touch(source + QStringLiteral("/log.log"));
        touch(dir.filePath(QStringLiteral("outside.txt")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.txt")), source + QStringLiteral("/link")));
        CLogBackup backup(QString(), QString(), QStringLiteral("logs.zip"), 5);
        QVERIFY(!backup.cleanDir(source));
        // Never followed: the link's target survives.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("outside.txt"))));
        QVERIFY(!QFileInfo::exists(source + QStringLiteral("/log.log")));
    }
};

QTEST_GUILESS_MAIN(tst_CLogBackup)
#include "tst_CLogBackup.moc"
