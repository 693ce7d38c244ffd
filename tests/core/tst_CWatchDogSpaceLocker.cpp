// Per-space locks: which module type gets a read or write lock, who is refused
// at once, who waits and for how long, and the scoped locker.

#include <QtTest>

#include <QElapsedTimer>
#include <atomic>

#include "CMessageCapture.h"
#include "CStandInFactory.h"
#include "CWatchDogFixture.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "core/CWatchDog.h"
#include "core/CWatchDogSpaceLocker.h"

namespace
{
constexpr quint32 kSpace = 7;
constexpr quint32 kOtherSpace = 8;

// Runs the function in a thread of its own and waits for its end.
template <class F>
void runInThread(F function)
{
    QThread* thread = QThread::create(function);
    thread->start();
    QVERIFY(thread->wait(20000));
    delete thread;
}
} // namespace

class tst_CWatchDogSpaceLocker : public QObject
{
    Q_OBJECT

private:
    CWatchDogFixture m_Fixture;
    CWatchDog* m_WatchDog = nullptr;

    // A supervisor without modules whose spaces kSpace and kOtherSpace are
    // ready (and so lockable); space 9 is known but stays inactive.
    void startWithSpaces()
    {
        m_WatchDog = m_Fixture.create({QStringLiteral("filter"), QStringLiteral("scanner"),
                                       QStringLiteral("archiver"), QStringLiteral("synchronizer"),
                                       QStringLiteral("ruleEngine"), QStringLiteral("watcher"),
                                       QStringLiteral("spaceObserver"), QStringLiteral("archiveManager"),
                                       QStringLiteral("generator"), QStringLiteral("rw"), QStringLiteral("api"),
                                       QStringLiteral("ruleEngineTrigger"), QStringLiteral("scanTrigger")});
        for (const quint32 id : {kSpace, kOtherSpace, quint32(9)}) {
            CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
            // The model cannot answer for space 9, so it never becomes ready.
            space.hasSyncState = id != 9;
            m_Fixture.factory()->m_Query.setSpace(id, space);
        }
        m_WatchDog->onStartUp();
        m_WatchDog->onActivateSpace(kSpace);
        m_WatchDog->onActivateSpace(kOtherSpace);
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
    }

    void init()
    {
        // The missing modules are announced at every start; that is not what these tests look at.
        CMessageCapture quiet;
        startWithSpaces();
    }
    // The supervisor goes with its test, so that no thread of it still logs
    // while the test library moves on to the next test.
    void cleanup()
    {
        m_Fixture.destroy();
        m_WatchDog = nullptr;
    }
    void cleanupTestCase() { m_Fixture.destroy(); }

    // What a second module gets while the first holds the space.
    void lockTable_data()
    {
        QTest::addColumn<quint32>("holder");
        QTest::addColumn<quint32>("requester");
        QTest::addColumn<QString>("expected");

        const quint32 none = CModuleTypes::eNone;
        const quint32 scanner = CModuleTypes::eScanner;
        const quint32 archiver = CModuleTypes::eArchiver;
        const quint32 synchronizer = CModuleTypes::eSynchronizer;
        const quint32 copyDialog = CModuleTypes::eCopyDialog;
        const quint32 deleter = CModuleTypes::eSpaceDeleter;
        const quint32 archiveManager = CModuleTypes::eArchiveManager;
        const QString granted = QStringLiteral("granted");
        const QString refused = QStringLiteral("refused");
        const QString waits = QStringLiteral("waits");
        const QString silent = QStringLiteral("refused silently");

        for (const quint32 type : {scanner, archiver, synchronizer, copyDialog, deleter, archiveManager})
            QTest::addRow("free, %u", type) << none << type << granted;
        for (const quint32 type : {quint32(CModuleTypes::eWatcherDeamon), quint32(CModuleTypes::eWatcher),
                                   quint32(CModuleTypes::eRuleEngine), quint32(CModuleTypes::eRuleEngineTrigger),
                                   quint32(CModuleTypes::eReaderWriter), quint32(CModuleTypes::eSocketApi)})
            QTest::addRow("free, lockless %u", type) << none << type << silent;

        QTest::newRow("archiver reads, scanner") << archiver << scanner << refused;
        QTest::newRow("archiver reads, archiver") << archiver << archiver << granted;
        QTest::newRow("archiver reads, synchronizer") << archiver << synchronizer << refused;
        QTest::newRow("archiver reads, copy dialog") << archiver << copyDialog << granted;
        QTest::newRow("archiver reads, deleter") << archiver << deleter << waits;
        QTest::newRow("copy dialog reads, scanner") << copyDialog << scanner << waits;
        QTest::newRow("copy dialog reads, synchronizer") << copyDialog << synchronizer << waits;
        QTest::newRow("copy dialog reads, archiver") << copyDialog << archiver << granted;
        QTest::newRow("scanner writes, archiver") << scanner << archiver << waits;
        QTest::newRow("scanner writes, synchronizer") << scanner << synchronizer << refused;
        QTest::newRow("scanner writes, copy dialog") << scanner << copyDialog << refused;
        QTest::newRow("synchronizer writes, scanner") << synchronizer << scanner << refused;
        QTest::newRow("synchronizer writes, archiver") << synchronizer << archiver << waits;
        QTest::newRow("synchronizer writes, copy dialog") << synchronizer << copyDialog << refused;
        for (const quint32 type : {scanner, archiver, synchronizer, copyDialog})
            QTest::addRow("deleter writes, %u", type) << deleter << type << refused;
        QTest::newRow("deleter writes, deleter") << deleter << deleter << waits;
        for (const quint32 type : {scanner, archiver, synchronizer, copyDialog})
            QTest::addRow("archive manager writes, %u", type) << archiveManager << type << refused;
    }

    void lockTable()
    {
        QFETCH(quint32, holder);
        QFETCH(quint32, requester);
        QFETCH(QString, expected);

        if (holder != CModuleTypes::eNone)
            QVERIFY(m_WatchDog->lock(holder, kSpace, -1));

        CMessageCapture capture;
        bool result = true;
        qint64 elapsed = 0;
        runInThread([&]() {
            QElapsedTimer timer;
            timer.start();
            result = m_WatchDog->lock(requester, kSpace, 150);
            elapsed = timer.elapsed();
            if (result)
                m_WatchDog->unlock(requester, kSpace);
        });

        if (expected == QLatin1String("granted")) {
            QVERIFY(result);
        } else if (expected == QLatin1String("refused")) {
            QVERIFY(!result);
            QVERIFY(capture.contains(QStringLiteral("locking denied ...")));
            QVERIFY2(elapsed < 100, qPrintable(QString::number(elapsed)));
        } else if (expected == QLatin1String("waits")) {
            QVERIFY(!result);
            QVERIFY(!capture.contains(QStringLiteral("locking denied")));
            QVERIFY2(elapsed >= 140, qPrintable(QString::number(elapsed)));
        } else {
            QVERIFY(!result);
            QVERIFY(capture.messages().isEmpty());
        }
        if (holder != CModuleTypes::eNone)
            QVERIFY(m_WatchDog->unlock(holder, kSpace));
    }

    // The refusal looks at the last holder only: once the archiver has
    // unlocked, a scanner waits for the copy dialog's read lock instead.
    void refusalUsesTheLastHolderOnly()
    {
        QVERIFY(m_WatchDog->lock(CModuleTypes::eCopyDialog, kSpace, -1));
        QSemaphore archiverLocked;
        QSemaphore archiverMayUnlock;
        bool archiverResult = false;
        QThread* archiver = QThread::create([&]() {
            archiverResult = m_WatchDog->lock(CModuleTypes::eArchiver, kSpace, 1000);
            archiverLocked.release();
            archiverMayUnlock.acquire();
            if (archiverResult)
                m_WatchDog->unlock(CModuleTypes::eArchiver, kSpace);
        });
        archiver->start();
        QVERIFY(archiverLocked.tryAcquire(1, 5000));
        QVERIFY(archiverResult);

        CMessageCapture capture;
        bool scannerLocked = true;
        runInThread([&]() { scannerLocked = m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 50); });
        QVERIFY(!scannerLocked);
        QVERIFY(capture.contains(QStringLiteral("locking denied ...")));

        // After the copy dialog's unlock nobody counts as holder, although
        // the archiver still reads: the scanner waits instead of being refused.
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eCopyDialog, kSpace));
        capture.clear();
        runInThread([&]() { scannerLocked = m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 50); });
        QVERIFY(!scannerLocked);
        QVERIFY(!capture.contains(QStringLiteral("locking denied")));
        archiverMayUnlock.release();
        QVERIFY(archiver->wait(5000));
        delete archiver;
    }

    void spaceDeleterWaitsUntilRelease()
    {
        QVERIFY(m_WatchDog->lock(CModuleTypes::eArchiver, kSpace, -1));
        std::atomic<bool> locked(false);
        QThread* deleter = QThread::create([&]() {
            CWatchDogSpaceLocker locker(CModuleTypes::eSpaceDeleter, kSpace, true);
            locked = locker.isLocked();
        });
        deleter->start();
        QVERIFY(!deleter->wait(300));
        QVERIFY(!locked);
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eArchiver, kSpace));
        QVERIFY(deleter->wait(5000));
        QVERIFY(locked);
        delete deleter;
        // The locker gave the lock back at its end.
        QVERIFY(m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 0));
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eScanner, kSpace));
    }

    void archiveManagerGivesUpAfterOneSecond()
    {
        QVERIFY(m_WatchDog->lock(CModuleTypes::eArchiver, kSpace, -1));
        bool locked = true;
        bool out = true;
        qint64 elapsed = 0;
        runInThread([&]() {
            QElapsedTimer timer;
            timer.start();
            CWatchDogSpaceLocker locker(CModuleTypes::eArchiveManager, kSpace, true, &out);
            locked = locker.isLocked();
            elapsed = timer.elapsed();
        });
        QVERIFY(!locked);
        QVERIFY(!out);
        QVERIFY2(elapsed >= 950 && elapsed < 3000, qPrintable(QString::number(elapsed)));
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eArchiver, kSpace));
    }

    void lockerScopesTheLock()
    {
        bool locked = false;
        {
            CWatchDogSpaceLocker locker(CModuleTypes::eSynchronizer, kSpace, false, &locked);
            QVERIFY(locked);
            bool other = true;
            runInThread([&]() { other = m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 0); });
            QVERIFY(!other);
            // Another space is not affected.
            runInThread([&]() {
                other = m_WatchDog->lock(CModuleTypes::eScanner, kOtherSpace, 0);
                m_WatchDog->unlock(CModuleTypes::eScanner, kOtherSpace);
            });
            QVERIFY(other);
        }
        bool after = false;
        runInThread([&]() {
            after = m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 0);
            m_WatchDog->unlock(CModuleTypes::eScanner, kSpace);
        });
        QVERIFY(after);
    }

    void failedLockerReleasesNothing()
    {
        QVERIFY(m_WatchDog->lock(CModuleTypes::eSpaceDeleter, kSpace, -1));
        runInThread([&]() {
            CMessageCapture capture;
            {
                bool locked = true;
                CWatchDogSpaceLocker locker(CModuleTypes::eScanner, kSpace, false, &locked);
                QVERIFY(!locked);
            }
            QVERIFY(!capture.contains(QStringLiteral("unlock")));
        });
        // The deleter still holds the space.
        bool other = true;
        runInThread([&]() { other = m_WatchDog->lock(CModuleTypes::eSpaceDeleter, kSpace, 0); });
        QVERIFY(!other);
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eSpaceDeleter, kSpace));
    }

    void refusedSpaces_data()
    {
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<quint32>("moduleType");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown space") << quint32(99) << quint32(CModuleTypes::eScanner) << "no such space!";
        QTest::newRow("inactive space") << quint32(9) << quint32(CModuleTypes::eSpaceDeleter) << "is inactive ...";
        QTest::newRow("no module") << kSpace << quint32(0) << "locking denied for undefined module ...";
        QTest::newRow("not a module type") << kSpace << quint32(3) << "locking denied for undefined module ...";
    }

    void refusedSpaces()
    {
        QFETCH(quint32, spaceID);
        QFETCH(quint32, moduleType);
        QFETCH(QString, message);
        CMessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!m_WatchDog->lock(moduleType, spaceID, -1));
        QVERIFY(timer.elapsed() < 500);
        QVERIFY2(capture.contains(message), qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

    void unlockOfAnUnknownSpaceFails()
    {
        CMessageCapture capture;
        QVERIFY(!m_WatchDog->unlock(CModuleTypes::eScanner, 99));
        QVERIFY(capture.contains(QStringLiteral("no such space!")));
    }

    // A thread that holds no lock cannot release another thread's hold.
    void unlockWithoutHoldingFails()
    {
        QVERIFY(m_WatchDog->lock(CModuleTypes::eScanner, kSpace, -1));
        bool unlocked = true;
        runInThread([&]() { unlocked = m_WatchDog->unlock(CModuleTypes::eScanner, kSpace); });
        QVERIFY(!unlocked);
        bool other = true;
        runInThread([&]() { other = m_WatchDog->lock(CModuleTypes::eSynchronizer, kSpace, 0); });
        QVERIFY(!other);
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eScanner, kSpace));
    }

    // A worker holding a space while the space is deleted keeps its record
    // alive and releases it normally; new locks then find no such space.
    void deletedSpaceLivesUntilTheLastLockerLeaves()
    {
        QSemaphore locked;
        QSemaphore deleted;
        bool unlockResult = false;
        bool lockResult = false;
        QThread* worker = QThread::create([&]() {
            {
                CWatchDogSpaceLocker locker(CModuleTypes::eArchiver, kSpace, false, &lockResult);
                locked.release();
                deleted.acquire();
            }
            unlockResult = true;
        });
        worker->start();
        QVERIFY(locked.tryAcquire(1, 5000));
        QVERIFY(lockResult);

        CMessageCapture capture;
        m_WatchDog->onSpaceDeleted(kSpace);
        QVERIFY(!m_WatchDog->getSpaceIDs().contains(kSpace));
        deleted.release();
        QVERIFY(worker->wait(5000));
        QVERIFY(unlockResult);
        // The holder released its record without complaint.
        QVERIFY(!capture.contains(QStringLiteral("no such space!")));
        QVERIFY(!m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 0));
        QVERIFY(capture.contains(QStringLiteral("no such space!")));
        delete worker;
    }

    // A fresh record replacing a held one (start-up fills the table anew)
    // leaves the holder's unlock on the record it locked.
    void replacedRecordIsUnlockedByItsHolder()
    {
        QVERIFY(m_WatchDog->lock(CModuleTypes::eScanner, kSpace, -1));
        m_WatchDog->onSpaceDeleted(kSpace);
        m_WatchDog->onActivateSpace(kSpace);
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eScanner, kSpace));
        QVERIFY(m_WatchDog->lock(CModuleTypes::eScanner, kSpace, 0));
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eScanner, kSpace));
    }

    // Many workers on a few spaces: every lock they get is exclusive where it
    // must be, and nobody hangs.
    void concurrentWorkersNeverOverlapWriters()
    {
        const quint32 spaces[] = {kSpace, kOtherSpace};
        std::atomic<int> writers[2] = {{0}, {0}};
        std::atomic<int> readers[2] = {{0}, {0}};
        std::atomic<int> overlaps(0);
        std::atomic<int> grants(0);
        QList<QThread*> threads;
        const quint32 types[] = {CModuleTypes::eScanner, CModuleTypes::eArchiver, CModuleTypes::eSynchronizer,
                                 CModuleTypes::eCopyDialog};
        for (int t = 0; t < 8; ++t) {
            threads << QThread::create([&, t]() {
                for (int i = 0; i < 1500; ++i) {
                    const int index = (t + i) % 2;
                    const quint32 type = types[(t + i / 3) % 4];
                    const bool write = type == CModuleTypes::eScanner || type == CModuleTypes::eSynchronizer;
                    if (!m_WatchDog->lock(type, spaces[index], 20))
                        continue;
                    ++grants;
                    if (write) {
                        if (writers[index].fetch_add(1) != 0 || readers[index].load() != 0)
                            ++overlaps;
                        writers[index].fetch_sub(1);
                    } else {
                        readers[index].fetch_add(1);
                        if (writers[index].load() != 0)
                            ++overlaps;
                        readers[index].fetch_sub(1);
                    }
                    m_WatchDog->unlock(type, spaces[index]);
                }
            });
        }
        CMessageCapture quiet;
        for (QThread* thread : threads)
            thread->start();
        for (QThread* thread : threads)
            QVERIFY(thread->wait(60000));
        qDeleteAll(threads);
        QCOMPARE(overlaps.load(), 0);
        QVERIFY(grants.load() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_CWatchDogSpaceLocker)
#include "tst_CWatchDogSpaceLocker.moc"
