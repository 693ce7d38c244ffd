#include <QtTest>

#include "threading/exceptions/CCallStack.h"
#include "threading/threads/CBasicThread.h"

namespace
{
CCallStack deepStack(int depth)
{
    if (depth <= 0)
        return CCallStack();
    // Keeps the recursion from being turned into a loop.
    volatile int guard = depth;
    CCallStack stack = deepStack(guard - 1);
    return stack;
}

class CStackThread : public CBasicThread
{
public:
    CStackThread()
        : CBasicThread(false, nullptr, "CLogBackupThread")
    {
    }
    CCallStack* m_Stack = nullptr;
    QString m_RenderedHere;

protected:
    int runMethod() override
    {
        m_Stack = new CCallStack();
        m_RenderedHere = m_Stack->toString();
        return 0;
    }
};
} // namespace

class tst_CCallStack : public QObject
{
    Q_OBJECT

private slots:
    void linesAreNumberedInOneColumn()
    {
        const CCallStack stack = deepStack(20);
        const QStringList lines = stack.toStringList();
        QVERIFY(lines.size() > 11);
        QCOMPARE(lines.size(), stack.getCount());
        QVERIFY(lines.at(0).startsWith(QStringLiteral("[bt]   0 ")));
        QVERIFY(lines.at(9).startsWith(QStringLiteral("[bt]   9 ")));
        QVERIFY(lines.at(10).startsWith(QStringLiteral("[bt]  10 ")));
    }

    void deepStackKeepsInnermost63()
    {
        const CCallStack stack = deepStack(200);
        QCOMPARE(stack.getCount(), CCallStack::kMaxFrames);
        QVERIFY(stack.toStringList().last().startsWith(QStringLiteral("[bt]  62 ")));
    }

    void copiesRenderAlike()
    {
        const CCallStack stack = deepStack(3);
        const CCallStack copy = stack;
        QCOMPARE(copy.toStringList(), stack.toStringList());
    }

    void headingNamesTheRenderingThread()
    {
        CStackThread thread;
        QVERIFY(thread.startThread());
        QVERIFY(thread.wait(10000));
        QScopedPointer<CCallStack> stack(thread.m_Stack);
        QVERIFY(thread.m_RenderedHere.startsWith(
            QStringLiteral("Callstack for \"CLogBackupThread\"(%1):\n").arg(thread.getThreadID())));
        QVERIFY(stack->toString().startsWith(QStringLiteral("Callstack for \"MainThread\"(-1):\n")));
    }

    void debugStreamQuotesTheText()
    {
        QString text;
        QDebug(&text) << CCallStack();
        QVERIFY(text.startsWith(QStringLiteral("\"Callstack for \"MainThread\"(-1):\n")));
    }
};

QTEST_GUILESS_MAIN(tst_CCallStack)
#include "tst_CCallStack.moc"
