#include <QtTest>
#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "CSpaceFolder.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFSWatcherLinux.h"
#include "watcher/CFSWatcherThread.h"
#include "watcher/CWatcher.h"

namespace
{
constexpr quint32 kSpace = 4;
constexpr int kWait = 5000;
// A move out of the space is a deletion only after a quiet interval.
constexpr int kQuietWait = 8000;
constexpr int kQuietInterval = 150;

QStringList watchedPaths(const CFSWatcherLinux& watcher)
{
    QStringList paths;
    for (const CFSWatcherLinux::CWatchEntry& entry : watcher.watchEntries())
        paths << entry.path;
    paths.sort();
    return paths;
}

// The inotify watcher of one space running in its own thread, reporting to
// recorders in the test's thread.
class CRunningWatcher
{
public:
    explicit CRunningWatcher(const QString& watchPath)
        : m_Watcher(nullptr, &m_Statuses)
        , m_Thread(nullptr)
    {
        m_Watcher.setWatcherSettings(
            CWatcherSettings(kSpace, "G4", watchPath, watchPath, QByteArray(), 51, 0));
        static_cast<IFSNotificationProducer&>(m_Watcher).connectConsumer(&m_Notifications);
        m_Statuses.connectConsumer(&m_StatusRecorder);
        m_Watcher.setQuietInterval(kQuietInterval);
    }

    ~CRunningWatcher() { stop(); }

    bool start()
    {
        QSignalSpy ready(&m_Statuses, &CWatcher::ready);
        QSignalSpy aborted(&m_Statuses, &CWatcher::abort);
        if (!m_Thread.startThread(&m_Watcher))
            return false;
        for (int waited = 0; waited < kWait && ready.isEmpty() && aborted.isEmpty(); waited += 50)
            ready.wait(50);
        return !ready.isEmpty();
    }

    void stop()
    {
        if (m_Thread.isRunning())
            m_Thread.exitThread(0, kWait, true);
        m_Thread.wait(kWait);
    }

    CFSWatcherLinux m_Watcher;
    CWatcher m_Statuses;
    CFSWatcherThread m_Thread;
    CNotificationRecorder m_Notifications;
    CStatusRecorder m_StatusRecorder;
};

// Exposes the batch interpretation to events the test writes itself, on a
// clock the test sets; the N-th watch it adds fails at the watch limit.
class CFedWatcher : public CFSWatcherLinux
{
public:
    explicit CFedWatcher(CWatcher* statuses = nullptr)
        : CFSWatcherLinux(nullptr, statuses)
    {
        setWatcherSettings(CWatcherSettings(kSpace, "G4", "/nowhere/", "/nowhere/", QByteArray(), 51, 0));
    }
    using CFSWatcherLinux::setObservationState;

    qint64 m_Now = 0;
    int m_FailingWatch = 0;
    int m_Watches = 0;

protected:
    qint64 monotonicMs() const override { return m_Now; }
    int addWatch(int fd, const QString& path, quint32 mask) override
    {
        if (++m_Watches == m_FailingWatch) {
            errno = ENOSPC;
            return -1;
        }
        return CFSWatcherLinux::addWatch(fd, path, mask);
    }
};

// One event as the kernel writes it, name padded as inotify pads it.
QByteArray eventBytes(int wd, quint32 mask, quint32 cookie = 0, const QByteArray& name = QByteArray())
{
    struct inotify_event header = {};
    header.wd = wd;
    header.mask = mask;
    header.cookie = cookie;
    header.len = name.isEmpty() ? 0 : quint32((name.size() / 16 + 1) * 16);
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    QByteArray padded = name;
    padded.resize(int(header.len));
    padded.fill('\0', int(header.len));
    padded.replace(0, name.size(), name);
    return bytes + padded;
}

// The descriptor the watcher gave the folder ("/" for the root).
int watchOf(const CFSWatcherLinux& watcher, const QString& path)
{
    for (const CFSWatcherLinux::CWatchEntry& entry : watcher.watchEntries()) {
        if (entry.path == path)
            return entry.wd;
    }
    return -1;
}
} // namespace

class tst_CFSWatcherLinux : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { QCOMPARE(CFSNotification::liveCount(), 0); }

    void changes_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("file created") << QStringList{} << QStringList{"touch a.txt"} << QStringList{"CreateFile /a.txt"};
        QTest::newRow("file written") << QStringList{"docs/a.txt"} << QStringList{"write docs/a.txt"}
                                      << QStringList{"ModifyFile /docs/a.txt"};
        QTest::newRow("file deleted") << QStringList{"a.txt"} << QStringList{"rm a.txt"} << QStringList{"DeleteFile /a.txt"};
        QTest::newRow("file renamed") << QStringList{"d/a"} << QStringList{"mv d/a d/b"}
                                      << QStringList{"RenameFile /d/a -> /d/b"};
        QTest::newRow("file moved") << QStringList{"d/a", "e/"} << QStringList{"mv d/a e/a"}
                                    << QStringList{"MoveFile /d/a -> /e/a"};
        QTest::newRow("file moved and renamed") << QStringList{"d/a", "e/"} << QStringList{"mv d/a e/b"}
                                                << QStringList{"MoveAndRenameFile /d/a -> /e/b"};
        QTest::newRow("file moved in") << QStringList{"@outside/f"} << QStringList{"mv @outside/f f"}
                                       << QStringList{"CreateFile /f"};
        QTest::newRow("file moved out") << QStringList{"d/f"} << QStringList{"mv d/f @outside/f"}
                                        << QStringList{"DeleteFile /d/f"};
        QTest::newRow("directory made, then filled") << QStringList{} << QStringList{"mkdir n", "touch n/f"}
                                                     << QStringList{"CreateMovedDirectory /n", "CreateFile /n/f"};
        QTest::newRow("directory renamed, then changed inside")
            << QStringList{"a/x/a/f"} << QStringList{"mv a b", "write b/x/a/f"}
            << QStringList{"RenameDirectory /a -> /b", "ModifyFile /b/x/a/f"};
        QTest::newRow("directory moved") << QStringList{"a/d/", "b/"} << QStringList{"mv a/d b/d"}
                                         << QStringList{"MoveDirectory /a/d -> /b/d"};
        QTest::newRow("tree moved in, then changed inside")
            << QStringList{"@outside/t/u/f"} << QStringList{"mv @outside/t t", "write t/u/f"}
            << QStringList{"CreateMovedDirectory /t", "ModifyFile /t/u/f"};
        QTest::newRow("tree moved out") << QStringList{"t/u/f"} << QStringList{"mv t @outside/t"}
                                        << QStringList{"DeleteDirectory /t"};
        QTest::newRow("tree deleted") << QStringList{"t/u/f", "t/g"} << QStringList{"rmtree t"}
                                      << QStringList{"DeleteFile /t/g", "DeleteFile /t/u/f", "DeleteDirectory /t/u",
                                                     "DeleteDirectory /t"};
    }

    void changes()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, reported);
        CSpaceFolder space;
        QVERIFY(space.make(before));
        // A change as it should be is no fault: it leaves no critical line
        // that would bury a real one in the log.
        CMessageCapture capture;
        CRunningWatcher running(space.path());
        QVERIFY(running.start());
        for (int index = 0; index < steps.size(); ++index) {
            const int seenBefore = running.m_Notifications.count();
            QVERIFY2(space.apply(steps.at(index)), qPrintable(steps.at(index)));
            // A step is seen before the next one is made: the order is the steps'
            // (and a new folder is watched before anything is put into it).
            if (index + 1 < steps.size())
                QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.count() > seenBefore, kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.count() >= reported.size(), kQuietWait);
        QStringList seen = running.m_Notifications.changes();
        QStringList expected = reported;
        if (steps.size() == 1) {
            // One step may cause several events of the kernel's own order.
            std::sort(seen.begin(), seen.end());
            std::sort(expected.begin(), expected.end());
        }
        QCOMPARE(seen, expected);
        QStringList critical = capture.messages(QtCriticalMsg);
        // The kernel's notice that a watch the watcher dropped is gone (a tree
        // moved out) names a descriptor it no longer knows: that line stays.
        critical.erase(std::remove_if(critical.begin(), critical.end(),
                                      [](const QString& line) { return line.contains(QLatin1String("No Path for this Event!")); }),
                       critical.end());
        QVERIFY2(critical.isEmpty(), qPrintable(critical.join(QLatin1Char('\n'))));
    }

    void watchesFollowTheTree()
    {
        CSpaceFolder space;
        QVERIFY(space.make({"a/x/a/", "keep/", ".hidden/inner/"}));
        CRunningWatcher running(space.path());
        QVERIFY(running.start());
        for (const char* step : {"mv a b", "mkdir keep/n", "mkdir keep/n/m"}) {
            const int seen = running.m_Notifications.count();
            QVERIFY(space.apply(QLatin1String(step)));
            QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.count() > seen, kWait);
        }
        QVERIFY(space.apply("touch keep/n/m/f"));
        QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.changes().contains("CreateFile /keep/n/m/f"), kWait);
        running.stop();
        // Paths renamed from the front only; hidden folders are not watched.
        QCOMPARE(watchedPaths(running.m_Watcher),
                 QStringList({"/", "/b/", "/b/x/", "/b/x/a/", "/keep/", "/keep/n/", "/keep/n/m/"}));
    }

    void watchCountReturnsAfterATreeLeaves_data()
    {
        QTest::addColumn<QString>("removal");
        QTest::newRow("deleted") << "rmtree t";
        QTest::newRow("moved out") << "mv t @outside/t";
    }

    void watchCountReturnsAfterATreeLeaves()
    {
        QFETCH(QString, removal);
        CSpaceFolder space;
        QVERIFY(space.make({"keep/"}));
        CRunningWatcher running(space.path());
        QVERIFY(running.start());
        QVERIFY(space.apply("mkdir t"));
        QTRY_COMPARE_WITH_TIMEOUT(running.m_Notifications.count(), 1, kWait);
        QVERIFY(space.make({"t/u/v/w/f", "t/x/"}));
        QVERIFY(space.apply("mkdir t/late"));
        QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.changes().contains("CreateMovedDirectory /t/late"), kWait);
        QVERIFY(space.apply(removal));
        QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.changes().contains("DeleteDirectory /t"), kQuietWait);
        // A change in the tree after it left is no change of the space.
        if (removal.startsWith(QLatin1String("mv"))) {
            QVERIFY(space.apply("touch @outside/t/u/v/w/g"));
            QVERIFY(space.apply("touch sentinel"));
            QTRY_VERIFY_WITH_TIMEOUT(running.m_Notifications.changes().contains("CreateFile /sentinel"), kWait);
            QVERIFY(!running.m_Notifications.changes().contains("CreateFile /t/u/v/w/g"));
        }
        running.stop();
        QCOMPARE(watchedPaths(running.m_Watcher), QStringList({"/", "/keep/"}));
    }

    void synchronizerChangesAreNotReported_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("watched");
        QTest::newRow("file put in place") << QStringList{"@in/f", "docs/"} << QStringList{"mv @in/f docs/f"}
                                           << QStringList{"/", "/docs/"};
        QTest::newRow("file taken out") << QStringList{"docs/f"} << QStringList{"mv docs/f @out/f"}
                                        << QStringList{"/", "/docs/"};
        QTest::newRow("file exchanged")
            << QStringList{"docs/f", "@in/f"} << QStringList{"mv docs/f @out/f", "mv @in/f docs/f", "rm @out/f"}
            << QStringList{"/", "/docs/"};
        QTest::newRow("directory put in place") << QStringList{"@in/d/e/", "docs/"} << QStringList{"mv @in/d docs/d"}
                                                << QStringList{"/", "/docs/", "/docs/d/", "/docs/d/e/"};
        QTest::newRow("directory taken out") << QStringList{"docs/d/e/"} << QStringList{"mv docs/d @out/d"}
                                             << QStringList{"/", "/docs/"};
        QTest::newRow("directory moved through ~")
            << QStringList{"docs/d/e/", "other/"} << QStringList{"mv docs/d docs/~", "mv docs/~ other/d2"}
            << QStringList{"/", "/docs/", "/other/", "/other/d2/", "/other/d2/e/"};
    }

    void synchronizerChangesAreNotReported()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, watched);
        CSpaceFolder space;
        QVERIFY(space.make(before));
        CRunningWatcher running(space.path());
        QVERIFY(running.start());
        for (const QString& step : steps)
            QVERIFY2(space.apply(step), qPrintable(step));
        // Everything before the sentinel has been read when its creation arrives.
        QVERIFY(space.apply("touch sentinel"));
        QTRY_COMPARE_WITH_TIMEOUT(running.m_Notifications.changes(), QStringList{"CreateFile /sentinel"}, kWait);
        running.stop();
        QCOMPARE(watchedPaths(running.m_Watcher), watched);
    }

    void missingExchangeFolderAborts()
    {
        CSpaceFolder space;
        QVERIFY(QDir(space.path() + QStringLiteral(".korvalune/.xchgOut")).removeRecursively());
        CMessageCapture capture;
        CRunningWatcher running(space.path());
        QVERIFY(!running.start());
        QTRY_VERIFY(running.m_StatusRecorder.contains(QStringLiteral("abort(2,4)")));
        QVERIFY(capture.contains(QStringLiteral("Failed to add Watch for xChangeOut: ")));
        QVERIFY(!running.m_StatusRecorder.contains(QStringLiteral("started(2,4)")));
    }

    void linkCycleIsNotFollowed()
    {
        CSpaceFolder space;
        QVERIFY(space.make({"a/b/", "@outside/shared/inner/"}));
        QVERIFY(space.apply("link a a/b/loop"));
        QVERIFY(space.apply("link @outside/shared a/shared"));
        CRunningWatcher running(space.path());
        QVERIFY(running.start());
        QVERIFY(running.m_StatusRecorder.contains(QStringLiteral("started(2,4)")));
        running.stop();
        // A link is walked like a folder unless it leads back into the tree.
        QCOMPARE(watchedPaths(running.m_Watcher),
                 QStringList({"/", "/a/", "/a/b/", "/a/shared/", "/a/shared/inner/"}));
    }

    void stopEndsTheLoop()
    {
        CSpaceFolder space;
        CMessageCapture capture;
        CRunningWatcher running(space.path());
        QVERIFY(running.start());
        QElapsedTimer clock;
        clock.start();
        running.stop();
        QVERIFY(!running.m_Thread.isRunning());
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(capture.contains(QStringLiteral("Ende ...")));
    }

    // Events the kernel dropped are changes no notification will bring: the
    // space is handed to a compare scan. An event of an unknown watch is only
    // logged.
    void unknownDescriptors_data()
    {
        QTest::addColumn<int>("wd");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("catchUp");
        QTest::newRow("queue overflow") << -1 << quint32(IN_Q_OVERFLOW) << "event queue overflowed" << true;
        QTest::newRow("unknown watch") << 77 << quint32(IN_CREATE) << "No Path for this Event!" << false;
    }

    void unknownDescriptors()
    {
        QFETCH(int, wd);
        QFETCH(quint32, mask);
        QFETCH(QString, line);
        QFETCH(bool, catchUp);
        CMessageCapture capture;
        CWatcher statuses;
        QSignalSpy overload(&statuses, &CWatcher::overload);
        CFedWatcher watcher(&statuses);
        watcher.setObservationState(QStringLiteral("/nowhere/"), -1, 100, 101);
        const QByteArray event = eventBytes(wd, mask, 0, mask == IN_CREATE ? QByteArray("x") : QByteArray());
        watcher.handleNotifications(event.constData(), unsigned(event.size()));
        QVERIFY(capture.contains(line));
        QCOMPARE(overload.size(), catchUp ? 1 : 0);
        if (catchUp)
            QCOMPARE(overload.first().at(1).toUInt(), kSpace);
        watcher.handleNotifications(event.constData(), 0);
        QVERIFY(capture.contains(QStringLiteral("Buffer is empty!")));
    }

    // A folder that gets no watch (the user's watch limit) is reported all
    // the same, and the space is handed to a compare scan for what happens
    // in it unseen. Watch 1 is the new folder's, watch 2 the one below it.
    void folderWithoutWatch_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<int>("failingWatch");
        QTest::addColumn<bool>("catchUp");
        QTest::newRow("made, every watch added") << quint32(IN_CREATE | IN_ISDIR) << 0 << false;
        QTest::newRow("made, no watch for it") << quint32(IN_CREATE | IN_ISDIR) << 1 << true;
        QTest::newRow("made, no watch below it") << quint32(IN_CREATE | IN_ISDIR) << 2 << true;
        QTest::newRow("moved in, no watch for it") << quint32(IN_MOVED_TO | IN_ISDIR) << 1 << true;
        QTest::newRow("moved in, no watch below it") << quint32(IN_MOVED_TO | IN_ISDIR) << 2 << true;
    }

    void folderWithoutWatch()
    {
        QFETCH(quint32, mask);
        QFETCH(int, failingWatch);
        QFETCH(bool, catchUp);
        CSpaceFolder space;
        QVERIFY(space.make({"a/"}));
        const int fd = ::inotify_init();
        QVERIFY(fd >= 0);
        CWatcher statuses;
        QSignalSpy overload(&statuses, &CWatcher::overload);
        CFedWatcher watcher(&statuses);
        CNotificationRecorder notifications;
        static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&notifications);
        watcher.setObservationState(space.path(), fd, 100, 101);
        QVERIFY(watcher.initWatches(space.path(), fd));
        QVERIFY(space.make({"a/n/m/"}));
        watcher.m_Watches = 0;
        watcher.m_FailingWatch = failingWatch;
        CMessageCapture capture;
        const QByteArray event = eventBytes(watchOf(watcher, "/a/"), mask, 9, "n");
        watcher.handleNotifications(event.constData(), unsigned(event.size()));
        watcher.flushCache();
        QCOMPARE(notifications.changes(), QStringList({"CreateMovedDirectory /a/n"}));
        QCOMPARE(overload.size(), catchUp ? 1 : 0);
        QCOMPARE(capture.contains(QStringLiteral("asking for a compare scan")), catchUp);
        QCOMPARE(watchOf(watcher, "/a/n/") >= 0, failingWatch != 1);
        ::close(fd);
    }

    // A move half without a partner is a deletion once it has waited its own
    // quiet interval, even while other events keep coming.
    void lonelyMoveHalfSettledInABusySpace()
    {
        CSpaceFolder space;
        QVERIFY(space.make({"busy.txt"}));
        const int fd = ::inotify_init();
        QVERIFY(fd >= 0);
        CFedWatcher watcher;
        watcher.setQuietInterval(1000);
        CNotificationRecorder notifications;
        static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&notifications);
        watcher.setObservationState(space.path(), fd, 100, 101);
        QVERIFY(watcher.initWatches(space.path(), fd));
        const int root = watchOf(watcher, "/");
        auto feed = [&](qint64 now, const QByteArray& event) {
            watcher.m_Now = now;
            watcher.handleNotifications(event.constData(), unsigned(event.size()));
            watcher.flushCache();
        };
        feed(10000, eventBytes(root, IN_MOVED_FROM, 1, "first.txt"));
        feed(10600, eventBytes(root, IN_MOVED_FROM, 2, "second.txt"));
        feed(10999, eventBytes(root, IN_MODIFY, 0, "busy.txt"));
        QCOMPARE(notifications.changes(), QStringList({"ModifyFile /busy.txt"}));
        feed(11000, eventBytes(root, IN_MODIFY, 0, "busy.txt"));
        QCOMPARE(notifications.changes(),
                 QStringList({"ModifyFile /busy.txt", "ModifyFile /busy.txt", "DeleteFile /first.txt"}));
        feed(11600, eventBytes(root, IN_MODIFY, 0, "busy.txt"));
        QCOMPARE(notifications.changes().mid(3), QStringList({"ModifyFile /busy.txt", "DeleteFile /second.txt"}));
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(tst_CFSWatcherLinux)
#include "tst_CFSWatcherLinux.moc"
