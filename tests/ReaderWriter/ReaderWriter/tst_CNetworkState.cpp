#include <QtTest>

#include <QTemporaryDir>

#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "RegServerCom/CRegistration.h"

// The process-wide network record: the failure rule that keeps a flaky
// registration server from flickering, the debounced probe, and the sync
// state mirrored into the preferences.
class tst_CNetworkState : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Config;
    QDateTime m_Now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    int m_Probes = 0;
    CNetworkState* m_State = nullptr;

    void advance(qint64 seconds) { m_Now = m_Now.addSecs(seconds); }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_Config.path().toLocal8Bit());
        qputenv("HOME", m_Config.path().toLocal8Bit());
        m_State = CNetworkState::instance();
        m_State->setClock([this] { return m_Now; });
        m_State->setProbe([this] { ++m_Probes; });
    }

    // Runs first: the construction values make the first failure count.
    void firstFailureAfterStartTakesEffectAtOnce()
    {
        // The constructor read the real clock; put the test clock past it.
        m_Now = QDateTime::currentDateTimeUtc().addSecs(1);
        QSignalSpy changed(m_State, &CNetworkState::doRegserverStateChanged);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eReachable);
        m_State->setRegserverState(CNetworkState::eNotReachable);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eNotReachable);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<CNetworkState::ENetworkState>(), CNetworkState::eNotReachable);
    }

    void failuresAreBelievedFromTheFourthAfterTheHoldOff_data()
    {
        QTest::addColumn<qint64>("secondsBeforeFourth");
        QTest::addColumn<bool>("believed");
        QTest::newRow("59 s") << qint64(59) << false;
        QTest::newRow("60 s") << qint64(60) << true;
        QTest::newRow("10 min") << qint64(600) << true;
    }
    void failuresAreBelievedFromTheFourthAfterTheHoldOff()
    {
        QFETCH(qint64, secondsBeforeFourth);
        QFETCH(bool, believed);
        m_State->setRegserverState(CNetworkState::eReachable);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eReachable);
        QSignalSpy changed(m_State, &CNetworkState::doRegserverStateChanged);
        for (int i = 0; i < 3; ++i)
            m_State->setRegserverState(CNetworkState::eNotReachable);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eReachable);
        advance(secondsBeforeFourth);
        m_State->setRegserverState(CNetworkState::eNotReachable);
        QCOMPARE(m_State->getRegserverState() == CNetworkState::eNotReachable, believed);
        QCOMPARE(changed.count(), believed ? 1 : 0);
    }

    void successWhileReachableEmitsNothingButRestartsTheCount()
    {
        m_State->setRegserverState(CNetworkState::eReachable);
        for (int i = 0; i < 2; ++i)
            m_State->setRegserverState(CNetworkState::eNotReachable);
        advance(120);
        QSignalSpy changed(m_State, &CNetworkState::doRegserverStateChanged);
        m_State->setRegserverState(CNetworkState::eReachable);
        QCOMPARE(changed.count(), 0);
        // Counting starts again: a third failure alone is not believed.
        advance(120);
        m_State->setRegserverState(CNetworkState::eNotReachable);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eReachable);
    }

    void configurationChangesProbeAtMostEveryTenSeconds()
    {
        advance(60);
        m_Probes = 0;
        m_State->onChange();
        advance(5);
        m_State->onChange();
        QCOMPARE(m_Probes, 1);
        advance(5);
        m_State->onChange();
        QCOMPARE(m_Probes, 2);
    }

    void afterAProbeTheNextFailureCountsAtOnce()
    {
        m_State->setRegserverState(CNetworkState::eReachable);
        advance(11);
        m_State->onChange();
        m_State->setRegserverState(CNetworkState::eNotReachable);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eNotReachable);
    }

    void requestOutcomesReachTheState()
    {
        m_State->setRegserverState(CNetworkState::eReachable);
        advance(11);
        m_State->onChange();
        CRegistration registration;
        QCOMPARE(registration.checkInternetConnection(), -1);
        QCOMPARE(m_State->getRegserverState(), CNetworkState::eNotReachable);
    }

    void syncStateIsMirroredIntoThePreferences()
    {
        QSignalSpy changed(m_State, &CNetworkState::doSyncStateChanged);
        m_State->setSyncState(CNetworkState::eSyncOff);
        QVERIFY(!CIniFileSettings::instance()->isOnline());
        m_State->setSyncState(CNetworkState::eSyncOn);
        QVERIFY(CIniFileSettings::instance()->isOnline());
        QCOMPARE(changed.count(), 2);
        CIniFileSettings::instance()->setOnline(false);
        m_State->setSyncState(CNetworkState::eSyncOn);
        QCOMPARE(changed.count(), 2);
        QVERIFY(CIniFileSettings::instance()->isOnline());
    }

    void transferFlagsAnnounceRealChangesOnly()
    {
        QSignalSpy changed(m_State, &CNetworkState::doTransferFlagsChanged);
        m_State->setTransferFlags(CNetworkState::eBlobUpload);
        m_State->setTransferFlags(CNetworkState::eBlobUpload);
        m_State->setTransferFlags(CNetworkState::eBlobUpload | CNetworkState::eDownload);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(int(changed.at(1).at(0).value<CNetworkState::ETransferFlags>()), 3);
        m_State->setTransferFlags(CNetworkState::eNoTransfer);
    }

    void flagsCrossThreadsQueued()
    {
        QThread receiverThread;
        QObject receiver;
        receiver.moveToThread(&receiverThread);
        QAtomicInt seen = 0;
        connect(m_State, &CNetworkState::doTransferFlagsChanged, &receiver,
                [&seen](CNetworkState::ETransferFlags flags) { seen.storeRelease(int(flags)); });
        receiverThread.start();
        m_State->setTransferFlags(CNetworkState::eLogRead);
        QTRY_COMPARE(seen.loadAcquire(), 8);
        receiverThread.quit();
        receiverThread.wait();
        m_State->setTransferFlags(CNetworkState::eNoTransfer);
    }
};

QTEST_GUILESS_MAIN(tst_CNetworkState)
#include "tst_CNetworkState.moc"
