#include <QtTest>

#include "threading/exceptions/CException.h"

namespace Exceptions
{
KL_DECLARE_EXCEPTION(CTestLayerException, CException, "Test layer error");
KL_DECLARE_EXCEPTION(CTestSilentException, CException, "");
KL_DECLARE_EXCEPTION(CTestDerivedException, CTestLayerException, "Derived test error");
} // namespace Exceptions

namespace
{
CException* makeException(const char* details, int primary = -1, int secondary = -1, CException* cause = nullptr,
                          const char* sub = nullptr)
{
    return new CException("doWork", "src/x/Worker.cpp", 99, details, CCallStack(), cause, primary, secondary, sub);
}

QString callStackHeading()
{
    return QStringLiteral("Callstack for \"MainThread\"(-1):\n[bt]   0 ");
}
} // namespace

class tst_CException : public QObject
{
    Q_OBJECT

private slots:
    void descriptionParts_data()
    {
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("secondary");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("middle");
        QTest::newRow("no codes") << -1 << -1 << QString() << QStringLiteral("Details:\nx\n");
        QTest::newRow("both codes") << 5 << 0 << QString()
                                    << QStringLiteral("Details:\nx\nPrimaryErrorCode:\t5\nSecondaryErrorCode:\t0\n");
        QTest::newRow("secondary only") << -1 << 1062 << QString()
                                        << QStringLiteral("Details:\nx\nSecondaryErrorCode:\t1062\n");
        QTest::newRow("sub-exception") << -1 << -1 << QStringLiteral("No or multiple entries found.")
                                       << QStringLiteral("subException: No or multiple entries found.\nDetails:\nx\n");
    }

    void descriptionParts()
    {
        QFETCH(int, primary);
        QFETCH(int, secondary);
        QFETCH(QString, sub);
        QFETCH(QString, middle);
        const QByteArray subText = sub.toLatin1();
        QScopedPointer<CException> e(makeException("x", primary, secondary, nullptr,
                                                   sub.isEmpty() ? nullptr : subText.constData()));
        const QString head = QStringLiteral("CException:\tThis is a CxException\n\tthrown at [src/x/Worker.cpp:99]\tdoWork\n");
        const QString text = QString::fromLocal8Bit(e->what());
        QVERIFY2(text.startsWith(head + middle + callStackHeading()), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("caused by")));
        QVERIFY(!text.contains(QStringLiteral("ErrorCode:\t-1")));
    }

    void emptyClassDescriptionUsesSecondHead()
    {
        QScopedPointer<CException> e(
            new Exceptions::CTestSilentException("f", "a.cpp", 4, "d", CCallStack()));
        QVERIFY(QString::fromLatin1(e->what())
                    .startsWith(QStringLiteral("CTestSilentException\n\tthrown at\t\t[a.cpp:4]\tf\n")));
    }

    void causesNestToAnyDepth()
    {
        CException* innermost = makeException("level 3");
        CException* middle = new Exceptions::CTestLayerException("g", "b.cpp", 5, "level 2", CCallStack(), innermost);
        QScopedPointer<CException> outer(makeException("level 1", -1, -1, middle));
        const QString text = QString::fromLatin1(outer->what());
        QCOMPARE(text.count(QStringLiteral("caused by\t")), 2);
        const int first = text.indexOf(QStringLiteral("level 1"));
        const int second = text.indexOf(QStringLiteral("caused by\tCTestLayerException:\tTest layer error"));
        const int third = text.indexOf(QStringLiteral("caused by\tCException:\tThis is a CxException"));
        QVERIFY(first >= 0 && second > first && third > second);
        QVERIFY(text.indexOf(QStringLiteral("level 3")) > third);
    }

    void constructorTakesOverTheCause()
    {
        // The passed cause is deleted; the exception holds its own clone.
        CException* cause = new Exceptions::CTestDerivedException("h", "c.cpp", 6, "cause", CCallStack());
        QScopedPointer<CException> outer(makeException("outer", -1, -1, cause));
        QVERIFY(outer->getCause());
        QVERIFY(outer->getCause() != cause);
        QVERIFY(dynamic_cast<const Exceptions::CTestDerivedException*>(outer->getCause()));
        QCOMPARE(QString::fromLatin1(outer->getCause()->getDetails()), QStringLiteral("cause"));
    }

    void copyOfEmptyDetailsSaysNoInformation()
    {
        QScopedPointer<CException> e(makeException(nullptr));
        QVERIFY(!QString::fromLatin1(e->what()).contains(QStringLiteral("Details:")));
        QCOMPARE(QString::fromLatin1(e->getDetails()), QString::fromLatin1(CException::s_NoAdditionalInformation));
        QScopedPointer<CException> copy(e->clone());
        QVERIFY(QString::fromLatin1(copy->what())
                    .contains(QStringLiteral("Details:\nNo Additional Exception Information Available !\n")));
    }

    void setCauseReplacesCachedDescription()
    {
        QScopedPointer<CException> e(makeException("main"));
        const QString before = QString::fromLatin1(e->what());
        QVERIFY(!before.contains(QStringLiteral("caused by")));
        QScopedPointer<CException> cause(makeException("new cause"));
        e->setCause(*cause);
        const QString after = QString::fromLatin1(e->what());
        QVERIFY(after.contains(QStringLiteral("caused by\t")));
        QVERIFY(after.contains(QStringLiteral("new cause")));
        // The argument stays with the caller.
        QCOMPARE(QString::fromLatin1(cause->getDetails()), QStringLiteral("new cause"));
    }

    void cloneKeepsDynamicType()
    {
        QScopedPointer<CException> e(new Exceptions::CTestDerivedException("f", "d.cpp", 1, "x", CCallStack()));
        QScopedPointer<CException> copy(e->clone());
        QVERIFY(dynamic_cast<Exceptions::CTestDerivedException*>(copy.data()));
        QCOMPARE(QString::fromLatin1(copy->getClassName()), QStringLiteral("CTestDerivedException"));
        QVERIFY(QString::fromLatin1(copy->what()).startsWith(QStringLiteral("CTestDerivedException:\tDerived test error")));
    }

    void throwMacroThrowsPointerWithPlace()
    {
        try {
            KL_THROW(Exceptions::CTestLayerException, "thrown", nullptr, 7, 8);
        } catch (CException* e) {
            QScopedPointer<CException> owner(e);
            QCOMPARE(QString::fromLatin1(e->getFunction()), QStringLiteral("throwMacroThrowsPointerWithPlace"));
            QCOMPARE(e->getPrimaryErrorCode(), 7);
            QCOMPARE(e->getSecondaryErrorCode(), 8);
            return;
        }
        QFAIL("nothing thrown");
    }

    void registryHoldsUnderConcurrentConstruction()
    {
        // Exceptions of several classes are built in many threads at once; every
        // description must still be found afterwards.
        QVector<QThread*> threads;
        for (int t = 0; t < 8; ++t) {
            threads << QThread::create([] {
                for (int i = 0; i < 500; ++i) {
                    delete new Exceptions::CTestLayerException("f", "e.cpp", 1, "x", CCallStack());
                    delete new Exceptions::CTestDerivedException("f", "e.cpp", 1, "x", CCallStack());
                }
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        QCOMPARE(QString::fromLatin1(CException::classDescription(typeid(Exceptions::CTestDerivedException))),
                 QStringLiteral("Derived test error"));
    }
};

QTEST_GUILESS_MAIN(tst_CException)
#include "tst_CException.moc"
