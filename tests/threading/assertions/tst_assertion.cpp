#include <QtTest>

#include "CMessageCapture.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/CException.h"

class tst_assertion : public QObject
{
    Q_OBJECT

private slots:
    void criticalAssertLogsWithoutPrefixAndReturns()
    {
        CMessageCapture capture;
        bool reached = false;
        criticalAssert("ok", "src/a/b.cpp", 12);
        reached = true;
        QVERIFY(reached);
        QCOMPARE(capture.messages(QtCriticalMsg),
                 QStringList() << QStringLiteral("ASSERT: \"ok\" in file src/a/b.cpp, line 12"));
    }

    void criticalAssertReturnNamesTheValue()
    {
        CMessageCapture capture;
        criticalAssertReturn("p", "x.cpp", 3, "false");
        QCOMPARE(capture.messages(QtCriticalMsg).value(0),
                 QStringLiteral("ASSERT: \"p\" in file x.cpp, line 3. will return \"false\""));
    }

    void macroAssertsOnlyWhenFalse()
    {
        CMessageCapture capture;
        const int value = 3;
        KL_CRITICAL_ASSERT(value == 3);
        QVERIFY(capture.messages().isEmpty());
        KL_CRITICAL_ASSERT(value == 4);
        QCOMPARE(capture.messages().size(), 1);
        QVERIFY(capture.messages().first().startsWith(QStringLiteral("ASSERT: \"value == 4\" in file ")));
    }

    void throwingAssertCarriesConditionAndPlace_data()
    {
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("function");
        QTest::newRow("plain") << false << QStringLiteral("ASSERT: \"connRes\" in file caller.cpp, line 77")
                               << QStringLiteral("klThrowAssert");
        QTest::newRow("message") << true
                                 << QStringLiteral("ASSERT: \"connRes\" in file caller.cpp, line 77, msg no slot")
                                 << QStringLiteral("klThrowAssertMsg");
    }

    void throwingAssertCarriesConditionAndPlace()
    {
        QFETCH(bool, withMessage);
        QFETCH(QString, details);
        QFETCH(QString, function);
        CException* caught = nullptr;
        try {
            if (withMessage)
                klThrowAssertMsg("connRes", "caller.cpp", 77, "no slot");
            else
                klThrowAssert("connRes", "caller.cpp", 77);
        } catch (CException* exception) {
            caught = exception;
        }
        QVERIFY(caught);
        QScopedPointer<CException> owner(caught);
        QCOMPARE(QString::fromLatin1(caught->getDetails()), details);
        QCOMPARE(QString::fromLatin1(caught->getFunction()), function);
        QCOMPARE(caught->getPrimaryErrorCode(), -1);
        QCOMPARE(caught->getSecondaryErrorCode(), -1);
        QVERIFY(!caught->getCause());
        // The place of the throw is the assertion function's own source.
        QVERIFY(QString::fromLatin1(caught->getFile()).endsWith(QStringLiteral("assertion.cpp")));
        const QString text = QString::fromLatin1(caught->what());
        QVERIFY(text.startsWith(QStringLiteral("CException:\tThis is a CxException\n\tthrown at [")));
        QVERIFY(text.contains(QStringLiteral("Details:\n") + details + QLatin1Char('\n')));
        QVERIFY(caught->getCallStack().getCount() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_assertion)
#include "tst_assertion.moc"
