#include <QtTest>

#include "fsTestFiles.h"
#include "fsapi/CFSLock.h"
#include "fsapi/linux/CLinuxFSLock.h"

using namespace fsTestFiles;

namespace
{
// A process that holds a file open on its standard input (reading) or
// output (appending) until it is killed.
class CHoldingProcess
{
public:
    CHoldingProcess(const QString& path, bool writing)
        : m_Path(path)
        , m_Descriptor(writing ? 1 : 0)
    {
        const QString script = writing ? QStringLiteral("exec sleep 60 >> \"$1\"")
                                       : QStringLiteral("exec sleep 60 < \"$1\"");
        m_Process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path});
    }
    ~CHoldingProcess() { stop(); }

    // Whether the kernel shows the file open in the process (the shell has
    // redirected and become the sleeping program).
    bool holds(const QString& resolvedPath) const
    {
        QByteArray text;
        const QByteArray link = QStringLiteral("/proc/%1/fd/%2").arg(m_Process.processId()).arg(m_Descriptor).toUtf8();
        return CLinuxFSLock::readLinkText(link, text) && QString::fromLocal8Bit(text) == resolvedPath;
    }
    bool holds() const { return holds(m_Path); }

    void stop()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished(5000);
        }
    }

private:
    QString m_Path;
    int m_Descriptor;
    QProcess m_Process;
};

QList<bool> answersFor(const QString& path)
{
    CFSLock lock(path);
    return {lock.isNotOpened(), lock.isNotOpenedForWriting(), lock.lockExclusive(), lock.lockShared(),
            lock.releaseLock(), lock.isLocked()};
}
} // namespace

// Which processes hold a file open, and how, from /proc.
class tst_CFSLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }

private slots:
    void init() { QVERIFY(write(path("file"), "content")); }
    void cleanup() { QDir(m_Dir.path()).removeRecursively(); }

    void holders_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("writer");
        QTest::addColumn<QList<bool>>("answers");
        QTest::newRow("nobody") << false << false << QList<bool>{true, true, true, true, true, false};
        QTest::newRow("a reader") << true << false << QList<bool>{false, true, false, true, true, false};
        QTest::newRow("a writer") << false << true << QList<bool>{false, false, false, false, true, false};
        QTest::newRow("reader and writer") << true << true << QList<bool>{false, false, false, false, true, false};
    }

    void holders()
    {
        QFETCH(bool, reader);
        QFETCH(bool, writer);
        QFETCH(QList<bool>, answers);
        QScopedPointer<CHoldingProcess> reading(reader ? new CHoldingProcess(path("file"), false) : nullptr);
        QScopedPointer<CHoldingProcess> writing(writer ? new CHoldingProcess(path("file"), true) : nullptr);
        if (reading)
            QTRY_VERIFY_WITH_TIMEOUT(reading->holds(), 5000);
        if (writing)
            QTRY_VERIFY_WITH_TIMEOUT(writing->holds(), 5000);
        QCOMPARE(answersFor(path("file")), answers);
        // Once the holders have ended, nobody holds the file.
        reading.reset();
        writing.reset();
        QCOMPARE(answersFor(path("file")), (QList<bool>{true, true, true, true, true, false}));
    }

    void ownDescriptorsCount()
    {
        QFile file(path("file"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(answersFor(path("file")), (QList<bool>{false, true, false, true, true, false}));
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(answersFor(path("file")), (QList<bool>{false, false, false, false, true, false}));
    }

    // Open files are found however long their path is.
    void longPath()
    {
        const QString folder = path(QString(200, QLatin1Char('a')) + QLatin1Char('/') + QString(120, QLatin1Char('b')));
        const QString file = folder + QStringLiteral("/file");
        QVERIFY(write(file, "x"));
        QVERIFY(file.toLocal8Bit().size() > 300);
        CHoldingProcess holder(file, true);
        QTRY_VERIFY_WITH_TIMEOUT(holder.holds(), 5000);
        CFSLock lock(file);
        QVERIFY(!lock.isNotOpenedForWriting());
    }

    // The kernel names an open file by its resolved path; a space reached
    // through a symbolic link is found all the same.
    void pathThroughALink_data()
    {
        QTest::addColumn<bool>("openedThroughLink");
        QTest::newRow("opened by the real path") << false;
        QTest::newRow("opened through the link") << true;
    }

    void pathThroughALink()
    {
        QFETCH(bool, openedThroughLink);
        QVERIFY(write(path("real/file"), "x"));
        QVERIFY(QFile::link(path("real"), path("link")));
        CHoldingProcess holder(openedThroughLink ? path("link/file") : path("real/file"), true);
        QTRY_VERIFY_WITH_TIMEOUT(holder.holds(path("real/file")), 5000);
        QVERIFY(!CFSLock(path("link/file")).isNotOpenedForWriting());
        QVERIFY(!CFSLock(path("real/file")).isNotOpenedForWriting());
    }

    void deletedFileIsNotFound()
    {
        CHoldingProcess holder(path("file"), true);
        QTRY_VERIFY_WITH_TIMEOUT(holder.holds(), 5000);
        QVERIFY(QFile::remove(path("file")));
        QVERIFY(CFSLock(path("file")).isNotOpened());
    }

    void linkTexts()
    {
        const QString target = path(QString(250, QLatin1Char('t')) + QLatin1Char('/') + QString(250, QLatin1Char('u')));
        QVERIFY(QFile::link(target, path("long")));
        QByteArray text;
        QVERIFY(CLinuxFSLock::readLinkText(path("long").toLocal8Bit(), text));
        QCOMPARE(QString::fromLocal8Bit(text), target);
        QVERIFY(!CLinuxFSLock::readLinkText(path("file").toLocal8Bit(), text));
    }
};

QTEST_GUILESS_MAIN(tst_CFSLock)
#include "tst_CFSLock.moc"
