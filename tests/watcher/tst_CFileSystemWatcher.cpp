#include <QtTest>

#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "CSpaceFolder.h"
#include "threading/exceptions/CException.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFileSystemWatcher.h"

namespace
{
constexpr int kWait = 5000;

QList<CWatcherSettings> settingsFor(quint32 space, const QString& path)
{
    return {CWatcherSettings(space, "G", path, path, QByteArray(), 51, 0)};
}
} // namespace

// The watcher module as the supervisor drives it: the deamon, the watchers
// of the spaces and their statuses.
class tst_CFileSystemWatcher : public QObject
{
    Q_OBJECT

private:
    CFileSystemWatcher* m_Module = nullptr;
    CStatusRecorder m_Statuses;

private slots:
    void init()
    {
        m_Module = CSingleton<CFileSystemWatcher>::instance();
        QVERIFY(m_Module->registerStatusInfoConsumer(&m_Statuses));
        m_Statuses.clear();
    }

    void cleanup()
    {
        delete m_Module;
        m_Module = nullptr;
        QCOMPARE(CFSNotification::liveCount(), 0);
    }

    void shutDownBeforeStartUp()
    {
        QVERIFY(m_Module->shutDown());
        QCOMPARE(m_Statuses.statuses(), QStringList({"shuttingDown(1,0)", "shutDown(1,0)"}));
    }

    void deamonStartsOnce()
    {
        QVERIFY(m_Module->startUp());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("started(1,0)"), kWait);
        QVERIFY(!m_Module->startUp());
        QVERIFY(m_Module->shutDown());
        // The deamon's end reports once more from the test's thread.
        QTRY_COMPARE_WITH_TIMEOUT(m_Statuses.statuses().count("shutDown(1,0)"), 2, kWait);
        QVERIFY(m_Module->startUp());
        QTRY_COMPARE_WITH_TIMEOUT(m_Statuses.statuses().count("started(1,0)"), 2, kWait);
    }

    void destroyingTheModuleEndsItsThread()
    {
        QVERIFY(m_Module->startUp());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("started(1,0)"), kWait);
        QElapsedTimer clock;
        clock.start();
        delete m_Module;
        QVERIFY(clock.elapsed() < 2000);
        // The process-wide instance is gone with it: a new one is made.
        m_Module = CSingleton<CFileSystemWatcher>::instance();
        QVERIFY(m_Module->startUp());
        QVERIFY(m_Module->shutDown());
    }

    void spacesWithoutAWatcher()
    {
        CNotificationRecorder consumer;
        QVERIFY(!m_Module->startUpWatcher(9));
        QVERIFY(!m_Module->removeWatcher(9));
        QVERIFY(!m_Module->setWatcherSettings(9, {}));
        QVERIFY(!m_Module->registerFSNotificationConsumer(&consumer, 9));
        m_Module->shutDownWatcher(9);
        QVERIFY(!m_Module->registerFSNotificationConsumer(nullptr, 9));
        QVERIFY(m_Statuses.statuses().isEmpty());
    }

    void addingASpace()
    {
        CSpaceFolder space;
        QVERIFY(m_Module->addWatcher(3, settingsFor(3, space.path())));
        QVERIFY(!m_Module->addWatcher(3, settingsFor(3, QStringLiteral("/elsewhere/"))));
        QVERIFY(m_Module->setWatcherSettings(3, settingsFor(3, QStringLiteral("/elsewhere/"))));
        bool thrown = false;
        try {
            m_Module->addWatcher(4, settingsFor(4, space.path()) + settingsFor(4, space.path()));
        } catch (CException* exception) {
            thrown = QByteArray(exception->what()).contains("m_WatcherSettings.size() == 1");
            delete exception;
        }
        QVERIFY(thrown);
        QVERIFY(!m_Module->startUpWatcher(4));
        QVERIFY(m_Module->removeWatcher(3));
        QVERIFY(!m_Module->removeWatcher(3));
    }

    void watcherRunsAndStopsAndRunsAgain()
    {
        CSpaceFolder space;
        CNotificationRecorder consumer;
        QVERIFY(m_Module->startUp());
        QVERIFY(m_Module->addWatcher(5, settingsFor(5, space.path())));
        QVERIFY(m_Module->registerFSNotificationConsumer(&consumer, 5));
        QVERIFY(m_Module->startUpWatcher(5));
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("ready(2,5)"), kWait);
        QVERIFY(space.apply("touch a"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.changes(), QStringList{"CreateFile /a"}, kWait);

        m_Module->shutDownWatcher(5);
        QStringList statuses = m_Statuses.statuses();
        QCOMPARE(statuses.mid(statuses.indexOf("shuttingDown(2,5)")), QStringList({"shuttingDown(2,5)", "shutDown(2,5)"}));

        // The same watcher runs again, with one set of thread connections.
        QVERIFY(m_Module->startUpWatcher(5));
        QTRY_COMPARE_WITH_TIMEOUT(m_Statuses.statuses().count("ready(2,5)"), 2, kWait);
        QVERIFY(space.apply("touch b"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.changes(), QStringList({"CreateFile /a", "CreateFile /b"}), kWait);
        QVERIFY(m_Module->unregisterFSNotificationConsumer(&consumer, 5));
        QVERIFY(m_Module->removeWatcher(5));
        QVERIFY(m_Module->shutDown());
        statuses = m_Statuses.statuses();
        QCOMPARE(statuses.mid(statuses.lastIndexOf("startingUp(2,5)"), 3),
                 QStringList({"startingUp(2,5)", "started(2,5)", "ready(2,5)"}));
    }

    void shutDownStopsEverySpace()
    {
        CSpaceFolder first;
        CSpaceFolder second;
        QVERIFY(m_Module->addWatcher(6, settingsFor(6, first.path())));
        QVERIFY(m_Module->addWatcher(7, settingsFor(7, second.path())));
        QVERIFY(m_Module->startUpWatcher(6));
        QVERIFY(m_Module->startUpWatcher(7));
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("ready(2,6)") && m_Statuses.contains("ready(2,7)"), kWait);
        m_Statuses.clear();
        QVERIFY(m_Module->shutDown());
        const QStringList statuses = m_Statuses.statuses();
        QCOMPARE(statuses.size(), 6);
        QCOMPARE(statuses.first(), QStringLiteral("shuttingDown(1,0)"));
        QCOMPARE(statuses.last(), QStringLiteral("shutDown(1,0)"));
        for (const char* id : {"6", "7"}) {
            const int at = statuses.indexOf(QStringLiteral("shuttingDown(2,%1)").arg(QLatin1String(id)));
            QVERIFY(at > 0);
            QCOMPARE(statuses.at(at + 1), QStringLiteral("shutDown(2,%1)").arg(QLatin1String(id)));
        }
        // The entries stay: a space stopped this way can be removed.
        QVERIFY(m_Module->removeWatcher(6));
        QVERIFY(m_Module->removeWatcher(7));
    }

    void spaceWithoutExchangeFoldersAborts()
    {
        QTemporaryDir bare;
        QVERIFY(m_Module->addWatcher(8, settingsFor(8, bare.path() + QLatin1Char('/'))));
        QVERIFY(m_Module->startUpWatcher(8));
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("abort(2,8)"), kWait);
        QVERIFY(m_Module->removeWatcher(8));
    }
};

QTEST_GUILESS_MAIN(tst_CFileSystemWatcher)
#include "tst_CFileSystemWatcher.moc"
