#include <QtTest>

#include "IniFile/fileNamePatterns.h"

class tst_fileNamePatterns : public QObject
{
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<bool>("badPath");
        QTest::newRow("single letter") << QStringLiteral("a") << true << false << false << false;
        QTest::newRow("blanks and dots") << QStringLiteral("my file.tar.gz") << true << false << false << false;
        QTest::newRow("leading dot") << QStringLiteral(".a") << false << false << false << false;
        QTest::newRow("leading blank") << QStringLiteral(" a") << false << false << false << false;
        QTest::newRow("trailing dot") << QStringLiteral("a.") << false << true << false << true;
        QTest::newRow("trailing blank") << QStringLiteral("a ") << false << true << false << true;
        QTest::newRow("two dots") << QStringLiteral("a..b") << false << false << false << false;
        QTest::newRow("empty") << QString() << false << false << false << false;
        QTest::newRow("device name") << QStringLiteral("con") << true << true << true << false;
        QTest::newRow("device name mixed case") << QStringLiteral("Lpt3") << true << true << true << false;
        QTest::newRow("clock") << QStringLiteral("CLOCK$") << true << true << true << false;
        QTest::newRow("com0 is no device") << QStringLiteral("COM0") << true << false << false << false;
        QTest::newRow("device with extension") << QStringLiteral("con.txt") << true << false << true << false;
        QTest::newRow("device with bare dot") << QStringLiteral("nul.") << false << true << true << true;
        QTest::newRow("path with slashes") << QStringLiteral("a/b/c") << false << true << false << false;
        QTest::newRow("path ending in blank") << QStringLiteral("a/b ") << false << true << false << true;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false << true << false << true;
        QTest::newRow("colon") << QStringLiteral("a:b") << false << true << false << true;
        QTest::newRow("bar") << QStringLiteral("a|b") << false << true << false << true;
        QTest::newRow("control character") << QStringLiteral("a\x01" "b") << false << true << false << true;
        QTest::newRow("tab inside") << QStringLiteral("a\tb") << false << true << false << true;
        QTest::newRow("umlauts") << QString::fromUtf8("Größe") << true << false << false << false;
    }

    void checks()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, invalid);
        QFETCH(bool, reserved);
        QFETCH(bool, badPath);
        QCOMPARE(isValidFileName(text), valid);
        QCOMPARE(isInvalidFileName(text), invalid);
        QCOMPARE(isReservedDeviceName(text), reserved);
        QCOMPARE(containsInvalidPathCharacters(text), badPath);
    }
};

QTEST_GUILESS_MAIN(tst_fileNamePatterns)
#include "tst_fileNamePatterns.moc"
