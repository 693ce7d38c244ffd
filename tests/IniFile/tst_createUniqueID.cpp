#include <QtTest>

#include "IniFile/createUniqueID.h"

class tst_createUniqueID : public QObject
{
    Q_OBJECT

private slots:
    void partsFromKnownValues()
    {
        QCOMPARE(UniqueIDParts::timePart(0x12345678u), QStringLiteral("7867564534231201"));
        QCOMPARE(UniqueIDParts::randomPart(1234567u), QStringLiteral("7021810"));
        QCOMPARE(UniqueIDParts::counterPart(0xABCDu), QStringLiteral("CDBCAB0A"));
        // Only the low 20 bits of the counter show.
        QCOMPARE(UniqueIDParts::counterPart(0xABCDu + 1048576u), QStringLiteral("CDBCAB0A"));
    }

    void shape()
    {
        const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{16}[0-9]{7}[0-9A-F]{8}$"));
        for (int i = 0; i < 1000; ++i) {
            const QString id = createUniqueID();
            QCOMPARE(id.size(), 31);
            QVERIFY2(pattern.match(id).hasMatch(), qPrintable(id));
        }
    }

    void consecutiveCallsDiffer()
    {
        const QString first = createUniqueID();
        const QString second = createUniqueID();
        QVERIFY(first != second);
        QVERIFY(first.right(8) != second.right(8));
    }

    void distinctAcrossThreads()
    {
        constexpr int kThreads = 4;
        constexpr int kPerThread = 50000;
        QVector<QStringList> results(kThreads);
        QVector<QThread*> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([&results, t] {
                results[t].reserve(kPerThread);
                for (int i = 0; i < kPerThread; ++i)
                    results[t] << createUniqueID();
            });
            threads.last()->start();
        }
        QSet<QString> all;
        for (int t = 0; t < kThreads; ++t) {
            QVERIFY(threads[t]->wait(60000));
            delete threads[t];
            for (const QString& id : qAsConst(results[t]))
                all.insert(id);
        }
        QCOMPARE(all.size(), kThreads * kPerThread);
    }
};

QTEST_GUILESS_MAIN(tst_createUniqueID)
#include "tst_createUniqueID.moc"
