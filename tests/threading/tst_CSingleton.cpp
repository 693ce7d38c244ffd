#include <QtTest>

#include "threading/CSingleton.h"

namespace
{
QAtomicInt s_Constructions;

class CSlowSingleton : public CSingleton<CSlowSingleton>
{
public:
    CSlowSingleton()
    {
        s_Constructions.fetchAndAddOrdered(1);
        // A slow constructor widens the window in which racing callers could
        // see a half-built object or build a second one.
        QThread::msleep(50);
        m_Ready = true;
    }
    bool m_Ready = false;
};

QAtomicInt s_Attempts;

class CFailingSingleton : public CSingleton<CFailingSingleton>
{
public:
    CFailingSingleton()
    {
        if (s_Attempts.fetchAndAddOrdered(1) == 0)
            throw std::runtime_error("first construction fails");
    }
};
} // namespace

class tst_CSingleton : public QObject
{
    Q_OBJECT

private slots:
    void racingCallersShareOneInstance()
    {
        constexpr int kThreads = 16;
        QVector<CSlowSingleton*> seen(kThreads, nullptr);
        QVector<bool> ready(kThreads, false);
        QVector<QThread*> threads;
        QSemaphore go;
        for (int i = 0; i < kThreads; ++i) {
            threads << QThread::create([&, i] {
                go.acquire();
                seen[i] = CSlowSingleton::instance();
                ready[i] = seen[i]->m_Ready;
            });
            threads.last()->start();
        }
        go.release(kThreads);
        for (QThread* t : threads) {
            QVERIFY(t->wait(30000));
            delete t;
        }
        QCOMPARE(s_Constructions.loadAcquire(), 1);
        for (int i = 0; i < kThreads; ++i) {
            QCOMPARE(seen[i], seen[0]);
            QVERIFY(ready[i]);
        }
    }

    void deletedInstanceIsCreatedAnew()
    {
        CSlowSingleton* first = CSlowSingleton::instance();
        delete first;
        CSlowSingleton* second = CSlowSingleton::instance();
        QVERIFY(second);
        QCOMPARE(s_Constructions.loadAcquire(), 2);
        // Deleting through the base runs the whole destructor chain.
        CSingleton<CSlowSingleton>* base = second;
        delete base;
        QVERIFY(CSlowSingleton::instance());
        QCOMPARE(s_Constructions.loadAcquire(), 3);
    }

    void throwingConstructorLeavesNoInstance()
    {
        QVERIFY_EXCEPTION_THROWN(CFailingSingleton::instance(), std::runtime_error);
        // The creation lock was released: the next call tries again.
        QVERIFY(CFailingSingleton::instance());
        QCOMPARE(s_Attempts.loadAcquire(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CSingleton)
#include "tst_CSingleton.moc"
