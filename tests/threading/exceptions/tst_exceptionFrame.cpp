#include <pthread.h>

#include <atomic>
#include <stdexcept>

#include <QtTest>

#include "CMessageCapture.h"

#include "threading/exceptions/exceptionFrame.h"

namespace
{
std::atomic<int> s_Alive{0};

// Counts its living instances, so that a test sees who deleted it.
class CCountedException : public CException
{
public:
    CCountedException()
        : CException("work", "src/x/Work.cpp", 7, "disk gone", CCallStack())
    {
        ++s_Alive;
    }
    CCountedException(const CCountedException& other)
        : CException(other)
    {
        ++s_Alive;
    }
    ~CCountedException() override { --s_Alive; }
};

enum EThrown
{
    eOwn,
    eOwnConst,
    eStandard,
    eInt,
    eOther
};

[[noreturn]] void throwKind(int kind)
{
    switch (kind) {
    case eOwn:
        throw static_cast<CException*>(new CCountedException());
    case eOwnConst:
        throw static_cast<const CException*>(new CCountedException());
    case eStandard:
        throw std::runtime_error("std failure");
    case eInt:
        throw 42;
    default:
        throw 'x';
    }
}

enum ELayout
{
    eSameLine,
    eBelow,
    eAfterBreak,
    eVerbatimUnmarked
};

CFailureLog layoutOf(int layout)
{
    switch (layout) {
    case eBelow:
        return CFailureLog("runMethod failed.").describedBelow().withUnmarkedUnknown();
    case eAfterBreak:
        return CFailureLog("handleMessage failed.").describedAfterBreak();
    case eVerbatimUnmarked:
        return CFailureLog::headline(QStringLiteral("Failed to CleanUpRessources failed.")).withUnmarkedUnknown();
    default:
        return CFailureLog("check cookie file");
    }
}

// The log texts without the position prefix "[ .. ] [ .. ] ".
QStringList criticalTexts(const CMessageCapture& capture)
{
    QStringList texts;
    for (const QString& message : capture.messages(QtCriticalMsg)) {
        const int end = message.indexOf(QStringLiteral(" ] "), message.indexOf(QStringLiteral(" ] ")) + 3);
        texts.append(message.mid(end + 3));
    }
    return texts;
}

// A stand-in connection that records what the frame asked of it.
struct CRecordingConnection
{
    bool isInTransaction() const { return m_Open; }
    bool beginTransaction()
    {
        m_Calls += QStringLiteral("begin ");
        m_Open = true;
        return true;
    }
    bool commitTransaction()
    {
        m_Calls += QStringLiteral("commit ");
        m_Open = false;
        return true;
    }
    bool rollbackTransaction()
    {
        m_Calls += QStringLiteral("rollback ");
        m_Open = false;
        if (m_RollbackFails)
            throw static_cast<CException*>(new CCountedException());
        return true;
    }

    bool m_Open = false;
    bool m_RollbackFails = false;
    QString m_Calls;
};

void* cancelledInFrame(void* reached)
{
    catchAndLog("be cancelled", [] {
        pthread_cancel(pthread_self());
        pthread_testcancel();
    });
    *static_cast<bool*>(reached) = true;
    return nullptr;
}
} // namespace

class tst_exceptionFrame : public QObject
{
    Q_OBJECT

private slots:
    void failuresAreLoggedInTheSitesLayout_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QStringList>("lines");
        const QString own = QStringLiteral("CException\n\tthrown at\t\t[src/x/Work.cpp:7]\twork");
        QTest::newRow("own, same line") << int(eOwn) << int(eSameLine)
                                        << QStringList{QStringLiteral("Failed to  check cookie file ") + own};
        QTest::newRow("const own, below")
            << int(eOwnConst) << int(eBelow) << QStringList{QStringLiteral("Failed to  runMethod failed."), own};
        QTest::newRow("own, after a break")
            << int(eOwn) << int(eAfterBreak) << QStringList{QStringLiteral("Failed to  handleMessage failed. \n ") + own};
        QTest::newRow("standard, same line")
            << int(eStandard) << int(eSameLine) << QStringList{QStringLiteral("Failed to  check cookie file std failure")};
        QTest::newRow("standard, below") << int(eStandard) << int(eBelow)
                                         << QStringList{QStringLiteral("Failed to  runMethod failed."),
                                                        QStringLiteral("std failure")};
        QTest::newRow("int, same line") << int(eInt) << int(eSameLine)
                                        << QStringList{QStringLiteral("Failed to  check cookie file catched int: 42")};
        QTest::newRow("int, below") << int(eInt) << int(eBelow)
                                    << QStringList{QStringLiteral("Failed to  runMethod failed."),
                                                   QStringLiteral("catched int: 42")};
        QTest::newRow("int, after a break")
            << int(eInt) << int(eAfterBreak)
            << QStringList{QStringLiteral("Failed to  handleMessage failed. catched int: 42")};
        QTest::newRow("other, marked") << int(eOther) << int(eSameLine)
                                       << QStringList{QStringLiteral("Failed to  check cookie file ! Unkown exception.")};
        QTest::newRow("other, below unmarked")
            << int(eOther) << int(eBelow) << QStringList{QStringLiteral("Failed to  runMethod failed. Unkown exception.")};
        QTest::newRow("other, verbatim headline")
            << int(eOther) << int(eVerbatimUnmarked)
            << QStringList{QStringLiteral("Failed to CleanUpRessources failed. Unkown exception.")};
        QTest::newRow("own, verbatim headline")
            << int(eOwn) << int(eVerbatimUnmarked)
            << QStringList{QStringLiteral("Failed to CleanUpRessources failed. ") + own};
    }

    void failuresAreLoggedInTheSitesLayout()
    {
        QFETCH(int, thrown);
        QFETCH(int, layout);
        QFETCH(QStringList, lines);
        CMessageCapture capture;
        bool after = false;
        QVERIFY(!catchAndLog(layoutOf(layout), [&] {
            throwKind(thrown);
            after = true;
        }));
        QVERIFY(!after);
        const QStringList texts = criticalTexts(capture);
        QCOMPARE(texts.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(texts.at(i).startsWith(lines.at(i)), qPrintable(texts.at(i)));
        QCOMPARE(s_Alive.load(), 0);
    }

    void theLineCarriesTheCallersPosition()
    {
        CMessageCapture capture;
        catchAndLog("work", [] { throw 1; });
        const QStringList critical = capture.messages(QtCriticalMsg);
        QCOMPARE(critical.size(), 1);
        QVERIFY2(critical.first().contains(QStringLiteral("tst_exceptionFrame.cpp")), qPrintable(critical.first()));
        QVERIFY2(critical.first().contains(QStringLiteral("theLineCarriesTheCallersPosition")),
                 qPrintable(critical.first()));
    }

    void aResultOrTheFailureValue()
    {
        CMessageCapture capture;
        QCOMPARE(catchAndLog("count", -1, [] { return 5; }), 5);
        QCOMPARE(catchAndLog("count", -1, []() -> int { throwKind(eOwn); }), -1);
        QVERIFY(catchAndLog("nothing", [] {}));
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 1);
        QCOMPARE(s_Alive.load(), 0);
    }

    void logAndRethrowPassesTheSameExceptionOn()
    {
        CMessageCapture capture;
        CException* passed = nullptr;
        try {
            logAndRethrow("getVersionEntry", []() -> bool { throwKind(eOwn); });
        } catch (CException* exception) {
            passed = exception;
        }
        QVERIFY(passed);
        QCOMPARE(s_Alive.load(), 1);
        delete passed;
        QCOMPARE(criticalTexts(capture).size(), 1);
        QVERIFY(criticalTexts(capture).first().startsWith(QStringLiteral("Failed to  getVersionEntry CException\n")));
        QCOMPARE(logAndRethrow("read", [] { return 3; }), 3);
    }

    void aCancelledThreadUnwindsThroughTheFrame()
    {
        CMessageCapture capture;
        bool reached = false;
        pthread_t thread;
        QCOMPARE(pthread_create(&thread, nullptr, &cancelledInFrame, &reached), 0);
        void* result = nullptr;
        QCOMPARE(pthread_join(thread, &result), 0);
        QCOMPARE(result, PTHREAD_CANCELED);
        QVERIFY(!reached);
        QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
    }

    void catchForLaterHandsTheFailureOver()
    {
        QVERIFY(!catchForLater([] {}));
        std::exception_ptr failure = catchForLater([] { throw std::runtime_error("later"); });
        QVERIFY(failure);
        QVERIFY_EXCEPTION_THROWN(std::rethrow_exception(failure), std::runtime_error);
    }

    void transactionFrame_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("rollBackOnFalse");
        QTest::addColumn<int>("outcome"); // 0 true, 1 false, 2 throws
        QTest::addColumn<QString>("calls");
        QTest::newRow("own, true") << false << false << 0 << QStringLiteral("begin commit ");
        QTest::newRow("own, false commits") << false << false << 1 << QStringLiteral("begin commit ");
        QTest::newRow("own, false rolls back") << false << true << 1 << QStringLiteral("begin rollback ");
        QTest::newRow("own, throws") << false << true << 2 << QStringLiteral("begin rollback ");
        QTest::newRow("joined, false") << true << true << 1 << QString();
        QTest::newRow("joined, throws") << true << false << 2 << QString();
    }

    void transactionFrame()
    {
        QFETCH(bool, joined);
        QFETCH(bool, rollBackOnFalse);
        QFETCH(int, outcome);
        QFETCH(QString, calls);
        CRecordingConnection connection;
        connection.m_Open = joined;
        bool threw = false;
        try {
            const bool result = runInTransaction(connection, rollBackOnFalse ? eRollBackOnFalse : eCommitOnFalse, [&] {
                if (outcome == 2)
                    throw 7;
                return outcome == 0;
            });
            QCOMPARE(result, outcome == 0);
        } catch (int) {
            threw = true;
        }
        QCOMPARE(threw, outcome == 2);
        QCOMPARE(connection.m_Calls, calls);
        QCOMPARE(connection.m_Open, joined);
    }

    void aFailedRollbackIsLoggedAndTheFirstFailureReported()
    {
        CMessageCapture capture;
        CRecordingConnection connection;
        connection.m_RollbackFails = true;
        int caught = 0;
        try {
            runInTransaction(connection, [&]() -> bool { throw 7; });
        } catch (int value) {
            caught = value;
        }
        QCOMPARE(caught, 7);
        QCOMPARE(s_Alive.load(), 0);
        const QStringList texts = criticalTexts(capture);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith(QStringLiteral("Failed to rollbackTransaction CException\n")));
    }
};

QTEST_GUILESS_MAIN(tst_exceptionFrame)
#include "tst_exceptionFrame.moc"
