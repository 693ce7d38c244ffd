// The message capture of the test library under the logging of several
// threads: supervisor and module tests capture while worker threads go on
// logging, and captures come and go between and inside test functions.

#include <QtTest>

#include <QAtomicInt>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "CMessageCapture.h"

namespace
{
QAtomicInt s_Uncaptured;

// Below every capture: counts what no capture took, instead of printing it.
void silentHandler(QtMsgType, const QMessageLogContext&, const QString&)
{
    s_Uncaptured.ref();
}

class CLoggingThread : public QThread
{
public:
    explicit CLoggingThread(std::atomic<bool>& stop) : m_Stop(stop) {}

protected:
    void run() override
    {
        while (!m_Stop.load())
            qDebug("worker message");
    }

private:
    std::atomic<bool>& m_Stop;
};
} // namespace

class tst_CMessageCapture : public QObject
{
    Q_OBJECT

private:
    QtMessageHandler m_Previous = nullptr;

private slots:
    void init() { m_Previous = qInstallMessageHandler(&silentHandler); }
    void cleanup() { qInstallMessageHandler(m_Previous); }

    // A capture that ends while other threads log must never be written
    // after its end; each one sees the messages of its own lifetime.
    void capturesComeAndGoWhileThreadsLog()
    {
        std::atomic<bool> stop(false);
        std::vector<std::unique_ptr<CLoggingThread>> threads;
        for (int i = 0; i < 3; ++i) {
            threads.emplace_back(new CLoggingThread(stop));
            threads.back()->start();
        }
        for (int round = 0; round < 3000; ++round) {
            auto capture = std::make_unique<CMessageCapture>();
            qDebug("round %d", round);
            QVERIFY(capture->contains(QStringLiteral("round %1").arg(round)));
        }
        stop = true;
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));
    }

    // An inner capture hands the messages back to the outer one when it ends,
    // and the handler below both is back once the outer one ends too.
    void nestedCapturesRestoreTheOuterOne()
    {
        const int uncaptured = s_Uncaptured.loadAcquire();
        auto outer = std::make_unique<CMessageCapture>();
        {
            CMessageCapture inner;
            qWarning("inner");
            QVERIFY(inner.contains(QStringLiteral("inner")));
            QVERIFY(!outer->contains(QStringLiteral("inner")));
        }
        qWarning("outer again");
        QVERIFY(outer->contains(QStringLiteral("outer again")));
        outer.reset();
        qWarning("nobody's");
        QCOMPARE(s_Uncaptured.loadAcquire(), uncaptured + 1);
    }
};

QTEST_GUILESS_MAIN(tst_CMessageCapture)
#include "tst_CMessageCapture.moc"
