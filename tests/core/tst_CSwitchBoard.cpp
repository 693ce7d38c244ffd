#include <QtTest>

#include "core/CSwitchBoard.h"

namespace
{
class CSender : public QObject
{
    Q_OBJECT
signals:
    void doSyncNow(bool);
};
} // namespace

class tst_CSwitchBoard : public QObject
{
    Q_OBJECT

private slots:
    void relaysAcrossThreads()
    {
        CSwitchBoard* board = CSwitchBoard::instance();
        QCOMPARE(board, CSwitchBoard::instance());
        CSender sender;
        QVERIFY(connect(&sender, &CSender::doSyncNow, board, &CSwitchBoard::doSyncNow));
        QSignalSpy spy(board, &CSwitchBoard::doSyncNow);
        QThread worker;
        QObject receiver;
        receiver.moveToThread(&worker);
        QAtomicInt receivedIn(0);
        QThread* receiverThread = nullptr;
        QVERIFY(connect(board, &CSwitchBoard::doSyncNow, &receiver, [&](bool value) {
            receiverThread = QThread::currentThread();
            receivedIn.storeRelease(value ? 2 : 1);
        }));
        worker.start();
        emit sender.doSyncNow(true);
        QCOMPARE(spy.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(receivedIn.loadAcquire(), 2, 10000);
        QCOMPARE(receiverThread, &worker);
        worker.quit();
        QVERIFY(worker.wait(10000));
    }

    void emittingWithoutReceiversDoesNothing()
    {
        emit CSwitchBoard::instance()->doSyncNowDone();
        emit CSwitchBoard::instance()->doGetNewBalancedRegServerURL();
    }
};

QTEST_GUILESS_MAIN(tst_CSwitchBoard)
#include "tst_CSwitchBoard.moc"
