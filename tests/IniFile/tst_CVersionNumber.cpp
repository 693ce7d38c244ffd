#include <QtTest>

#include "CMessageCapture.h"
#include "IniFile/CVersionNumber.h"

Q_DECLARE_METATYPE(CVersionNumber)

class tst_CVersionNumber : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CVersionNumber>("before");
        QTest::addColumn<CVersionNumber>("after");
        QTest::addColumn<QString>("assertion");
        QTest::newRow("plain") << "2.3.17" << CVersionNumber() << CVersionNumber(2, 3, 17) << QString();
        QTest::newRow("padded build") << "2.3.017" << CVersionNumber() << CVersionNumber(2, 3, 17) << QString();
        QTest::newRow("empty parts dropped") << ".1..2.3." << CVersionNumber() << CVersionNumber(1, 2, 3) << QString();
        QTest::newRow("two parts") << "2.3" << CVersionNumber(7, 7, 7) << CVersionNumber(7, 7, 7)
                                   << QStringLiteral("(3 == numbers.size())");
        QTest::newRow("four parts") << "2.3.4.5" << CVersionNumber(7, 7, 7) << CVersionNumber(7, 7, 7)
                                    << QStringLiteral("(3 == numbers.size())");
        QTest::newRow("bad minor") << "2.x.4" << CVersionNumber(9, 9, 9) << CVersionNumber(2, 0, 9)
                                   << QStringLiteral("ok");
        QTest::newRow("bad major") << "x.1.4" << CVersionNumber(9, 9, 9) << CVersionNumber(0, 9, 9)
                                   << QStringLiteral("ok");
        QTest::newRow("too large") << "4294967296.1.1" << CVersionNumber(9, 9, 9) << CVersionNumber(0, 9, 9)
                                   << QStringLiteral("ok");
        QTest::newRow("empty") << "" << CVersionNumber(1, 2, 3) << CVersionNumber() << QString();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(CVersionNumber, before);
        QFETCH(CVersionNumber, after);
        QFETCH(QString, assertion);
        CMessageCapture capture;
        CVersionNumber version = before;
        version.setVersion(text, QLatin1Char('.'));
        QCOMPARE(version.toString(QLatin1Char('.')), after.toString(QLatin1Char('.')));
        if (assertion.isEmpty())
            QVERIFY(capture.messages().isEmpty());
        else
            QVERIFY(capture.contains(QStringLiteral("ASSERT: \"%1\"").arg(assertion)));
    }

    void textForm()
    {
        QCOMPARE(CVersionNumber(3, 1, 52).toString(QLatin1Char('.')), QStringLiteral("3.1.052"));
        QCOMPARE(CVersionNumber(3, 1, 1234).toString(QLatin1Char('.')), QStringLiteral("3.1.1234"));
        QCOMPARE(CVersionNumber(3, 1, 5).toString(QLatin1Char('_')), QStringLiteral("3_1_005"));
        QVERIFY(CVersionNumber().toString(QLatin1Char('.')).isNull());
        QCOMPARE(CVersionNumber::fromString(QStringLiteral("5-6-7"), QLatin1Char('-')), CVersionNumber(5, 6, 7));
    }

    void ordering()
    {
        QVERIFY(CVersionNumber(1, 9, 999) < CVersionNumber(1, 10, 0));
        QVERIFY(CVersionNumber(2, 0, 0) > CVersionNumber(1, 99, 99));
        QVERIFY(CVersionNumber(1, 2, 3) == CVersionNumber(1, 2, 3));
        QVERIFY(!(CVersionNumber(1, 2, 3) < CVersionNumber(1, 2, 3)));
        QVERIFY(CVersionNumber(1, 2, 3) < CVersionNumber(1, 2, 4));
    }

    void files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("version");
        QTest::newRow("first line with blanks") << QByteArray("  1.0.5  \n2.0.0\n") << true << "1.0.005";
        QTest::newRow("zero version") << QByteArray("0.0.0\n") << false << QString();
        QTest::newRow("empty first line") << QByteArray("\n1.2.3\n") << false << QString();
        QTest::newRow("partial") << QByteArray("5.x.1") << true << "5.0.000";
        QTest::newRow("no number") << QByteArray("abc") << false << QString();
    }

    void files()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, result);
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/VERSION");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        CMessageCapture capture;
        CVersionNumber read;
        QCOMPARE(read.readFromFile(path, QLatin1Char('.')), result);
        QCOMPARE(read.toString(QLatin1Char('.')), version);
    }

    void missingFileAndWrite()
    {
        QTemporaryDir dir;
        CVersionNumber version;
        QVERIFY(!version.readFromFile(dir.path() + QStringLiteral("/none"), QLatin1Char('.')));
        QVERIFY(!version.readFromFile(QString(), QLatin1Char('.')));
        const QString path = dir.path() + QStringLiteral("/LAST_VERSION");
        QVERIFY(!CVersionNumber().writeToFile(path, QLatin1Char('.')));
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(CVersionNumber(2, 1, 7).writeToFile(path, QLatin1Char('.')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("2.1.007"));
        QVERIFY(version.readFromFile(path, QLatin1Char('.')));
        QCOMPARE(version, CVersionNumber(2, 1, 7));
    }
};

QTEST_GUILESS_MAIN(tst_CVersionNumber)
#include "tst_CVersionNumber.moc"
