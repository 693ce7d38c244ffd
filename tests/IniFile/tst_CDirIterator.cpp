#include <QtTest>

#include "CFailingFSOperations.h"
#include "CMessageCapture.h"
#include "IniFile/CDirIterator.h"
#include "fsFilter/CFSFilter.h"
#include "threading/threads/CBasicThread.h"

#include <atomic>

namespace
{
const QDir::Filters kZipFilters =
    QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::NoSymLinks | QDir::AllEntries;

// Excludes entries by name and records what it was asked.
class CNameFilter : public CFSFilter
{
public:
    explicit CNameFilter(const QString& excluded)
        : m_Excluded(excluded)
    {
    }
    bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                           const QString& name, bool isDirectory, qint32& type) override
    {
        m_Calls << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(module)
                       .arg(spaceRootPath, absoluteDirPath, name)
                       .arg(isDirectory)
                       .arg(type);
        type = 99;
        return name == m_Excluded;
    }
    QStringList m_Calls;

private:
    QString m_Excluded;
};

// Walks only once it has been asked to exit, as a worker told to stop mid-walk.
class CWalkingThread : public CBasicThread
{
public:
    explicit CWalkingThread(const QString& root)
        : CBasicThread(false, nullptr, "CWalkingThread")
        , m_Root(root)
    {
    }
    bool m_Result = true;
    std::atomic<bool> m_InRunMethod{false};

protected:
    int runMethod() override
    {
        m_InRunMethod = true;
        QDeadlineTimer deadline(10000);
        while (!isCurrentThreadFinishing() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        CDirIterator walker(m_Root, kZipFilters, QDirIterator::Subdirectories);
        QList<QFileInfo> dirs, files;
        m_Result = walker.dirIterate(dirs, files, false, true);
        return 0;
    }

private:
    QString m_Root;
};

bool writeFile(const QString& path, int size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'w')) == size;
}
} // namespace

class tst_CDirIterator : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString m_Root;

private slots:
    void initTestCase()
    {
        m_Root = m_Dir.filePath(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(m_Root + QStringLiteral("/sub")));
        for (const char* name : {"a", "b", ".hidden"})
            QVERIFY(writeFile(m_Root + QLatin1Char('/') + QLatin1String(name), 10));
        for (const char* name : {"c", "d"})
            QVERIFY(writeFile(m_Root + QStringLiteral("/sub/") + QLatin1String(name), 5));
        QVERIFY(QDir().mkpath(m_Dir.filePath(QStringLiteral("empty"))));
    }

    void walkSizes_data()
    {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<int>("dirs");
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("size");
        QTest::newRow("whole tree") << true << 1 << 5 << qint64(140);
        QTest::newRow("root only") << false << 1 << 3 << qint64(130);
    }

    // The counter is added to: 100 before the walk.
    void walkSizes()
    {
        QFETCH(bool, recursive);
        QFETCH(int, dirs);
        QFETCH(int, files);
        QFETCH(qint64, size);
        CDirIterator walker(m_Root, kZipFilters,
                            recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        QList<QFileInfo> dirList{QFileInfo(QStringLiteral("stale"))}, fileList;
        qint64 total = 100;
        CMessageCapture capture;
        QVERIFY(walker.dirIterate(dirList, fileList, total, false, true));
        QCOMPARE(dirList.size(), dirs);
        QCOMPARE(fileList.size(), files);
        QCOMPARE(total, size);
        QVERIFY(capture.contains(QStringLiteral("scanning \"") + m_Root + QLatin1Char('"')));
        QVERIFY(capture.contains(QStringLiteral("scanning complete. dirs %1 files %2 complete file size %3")
                                     .arg(dirs)
                                     .arg(files)
                                     .arg(size)));
    }

    void abortFlagBeforeWalk()
    {
        CDirIterator walker(m_Root, kZipFilters, QDirIterator::Subdirectories);
        walker.setAborted(true);
        QList<QFileInfo> dirs, files;
        CMessageCapture capture;
        QVERIFY(!walker.dirIterate(dirs, files, false, false));
        QVERIFY(capture.contains(QStringLiteral("scanning aborted true false false")));
        QVERIFY(dirs.isEmpty() && files.isEmpty());
        // The flag is read per entry: an empty folder walks to its end.
        walker.setRoot(m_Dir.filePath(QStringLiteral("empty")));
        QVERIFY(walker.dirIterate(dirs, files, false, false));
    }

    // Excluding a folder drops its own entry; the entries below are asked on their own.
    void filterDropsEntryNotSubtree()
    {
        CNameFilter filter(QStringLiteral("sub"));
        CDirIterator walker(m_Root, kZipFilters, QDirIterator::Subdirectories, &filter, QString(), 2);
        QList<QFileInfo> dirs, files;
        QVERIFY(walker.dirIterate(dirs, files, false, true));
        QCOMPARE(dirs.size(), 0);
        QCOMPARE(files.size(), 5);
        QCOMPARE(filter.m_Calls.size(), 6);
        QVERIFY(filter.m_Calls.contains(QStringLiteral("2|%1|%1|sub|1|0").arg(m_Root)));
        QVERIFY(filter.m_Calls.contains(QStringLiteral("2|%1|%1/sub|c|0|0").arg(m_Root)));
    }

    void directoryForm()
    {
        QDir dir(m_Root);
        dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
        dir.setNameFilters({QStringLiteral("a"), QStringLiteral("c")});
        CDirIterator walker(dir, QDirIterator::Subdirectories);
        QCOMPARE(walker.getRoot(), QDir(m_Root).absolutePath() + QLatin1Char('/'));
        QList<QFileInfo> dirs, files;
        qint64 total = 0;
        QVERIFY(walker.dirIterate(dirs, files, total, false, false));
        QStringList names;
        for (const QFileInfo& file : qAsConst(files))
            names << file.fileName();
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    }

    // A folder that cannot be read is reported, never listed as empty, and
    // what the walk could still reach below it is left out. Folders are asked
    // in walk order: the root, "sub", then "sub/deeper".
    void unreadableFolders_data()
    {
        QTest::addColumn<int>("failingCall");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("unreadable");
        QTest::newRow("every folder readable")
            << 99 << 0 << QStringList({".hidden", "a", "b", "sub/", "sub/c", "sub/d", "sub/deeper/", "sub/deeper/e"})
            << QStringList();
        QTest::newRow("root refused") << 1 << int(EACCES) << QStringList()
                                      << QStringList({"|Permission denied"});
        QTest::newRow("folder refused")
            << 2 << int(EACCES) << QStringList({".hidden", "a", "b", "sub/"})
            << QStringList({"/sub|Permission denied"});
        QTest::newRow("dead mount below")
            << 3 << int(ENOTCONN) << QStringList({".hidden", "a", "b", "sub/", "sub/c", "sub/d", "sub/deeper/"})
            << QStringList({"/sub/deeper|Transport endpoint is not connected"});
    }

    void unreadableFolders()
    {
        QFETCH(int, failingCall);
        QFETCH(int, error);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, unreadable);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
        for (const char* name : {"a", "b", ".hidden", "sub/c", "sub/d", "sub/deeper/e"})
            QVERIFY(writeFile(root + QLatin1Char('/') + QLatin1String(name), 1));
        CFailingFSOperations disk;
        disk.failOn(QStringLiteral("canListDirectory"), failingCall, CFailingFSOperations::eReturnFalse, error);
        CDirIterator walker(root, kZipFilters, QDirIterator::Subdirectories);
        walker.setFileSystem(&disk);
        QList<QFileInfo> dirs, files;
        CMessageCapture capture;
        QVERIFY(walker.dirIterate(dirs, files, false, true));
        QStringList names;
        for (const QFileInfo& entry : qAsConst(dirs))
            names << entry.filePath().mid(root.size() + 1) + QLatin1Char('/');
        for (const QFileInfo& entry : qAsConst(files))
            names << entry.filePath().mid(root.size() + 1);
        names.sort();
        QCOMPARE(names, listed);
        QStringList reported;
        for (const CDirIterator::TUnreadableFolder& folder : walker.unreadableFolders())
            reported << folder.path.mid(root.size()) + QLatin1Char('|') + folder.reason;
        QCOMPARE(reported, unreadable);
        QCOMPARE(capture.contains(QStringLiteral("folder cannot be read")), !unreadable.isEmpty());
        // A second walk starts with a clean report.
        walker.setFileSystem(nullptr);
        QVERIFY(walker.dirIterate(dirs, files, false, true));
        QVERIFY(walker.unreadableFolders().isEmpty());
    }

    void workerAskedToExitStops()
    {
        CWalkingThread thread(m_Root);
        CMessageCapture capture;
        QVERIFY(thread.startThread());
        QTRY_VERIFY(thread.m_InRunMethod.load());
        thread.exitThread(0, 10000, false);
        QVERIFY(thread.wait(10000));
        QVERIFY(!thread.m_Result);
        QVERIFY2(capture.contains(QStringLiteral("scanning aborted false true true")),
                 qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(tst_CDirIterator)
#include "tst_CDirIterator.moc"
