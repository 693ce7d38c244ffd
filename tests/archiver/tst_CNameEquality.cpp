// Names the archiver takes for one must be exactly the names the local
// database takes for one, or a second file under a twin name is never
// recorded; each row is checked against the database's own comparison.

#include <QtTest>

#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "misc/CNameEquality.h"

class tst_CNameEquality : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }

    void cleanupTestCase() { m_Database.stop(); }

    void sameAsTheDatabase_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("same");
        const auto u = [](const char* text) { return QString::fromUtf8(text); };
        QTest::newRow("identical") << u("report.txt") << u("report.txt") << true;
        QTest::newRow("letter case") << u("Report.TXT") << u("report.txt") << true;
        QTest::newRow("composed and decomposed") << u("caf\u00e9.txt") << u("cafe\u0301.txt") << true;
        QTest::newRow("decomposed, other case") << u("CAFE\u0301.txt") << u("caf\u00e9.txt") << true;
        QTest::newRow("accent") << u("caf\u00e9.txt") << u("cafe.txt") << false;
        QTest::newRow("other accent") << u("caf\u00e9.txt") << u("caf\u00e8.txt") << false;
        QTest::newRow("umlaut") << u("M\u00e4rz") << u("Marz") << false;
        QTest::newRow("sharp s and ss") << u("Stra\u00dfe") << u("STRASSE") << false;
        QTest::newRow("sharp s, other case") << u("STRA\u1e9eE") << u("stra\u00dfe") << true;
        QTest::newRow("full width") << u("\uff21.txt") << u("a.txt") << true;
        QTest::newRow("ligature") << u("\ufb01le") << u("file") << true;
        QTest::newRow("angstrom sign") << u("\u212b") << u("\u00c5") << true;
        QTest::newRow("greek final sigma") << u("\u03bf\u03c2") << u("\u039f\u03a3") << true;
        QTest::newRow("trailing blank") << u("a.txt ") << u("a.txt") << false;
        QTest::newRow("other name") << u("a.txt") << u("b.txt") << false;
    }

    void sameAsTheDatabase()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, same);
        QString out;
        const auto literal = [](const QString& text) {
            return QStringLiteral("CONVERT(UNHEX('%1') USING utf8mb4)").arg(QString::fromLatin1(text.toUtf8().toHex()));
        };
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT %1 = %2 COLLATE utf8mb4_uca1400_nopad_as_ci")
                                      .arg(literal(left), literal(right)),
                                  &out));
        QCOMPARE(out.trimmed() == QLatin1String("1"), same);
        QCOMPARE(CNameEquality::same(left, right), same);
    }
};

QTEST_GUILESS_MAIN(tst_CNameEquality)
#include "tst_CNameEquality.moc"
