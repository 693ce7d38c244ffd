#include <QtTest>

#include "misc/CSafePathComponent.h"

// The forms differ on purpose: a distributor code or user name may not hold
// ".." anywhere, while a member's own file name may ("a..b" is a real name);
// neither may climb or hold a separator.
class tst_CSafePathComponent : public QObject
{
    Q_OBJECT

private slots:
    void forms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("safe");
        const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("id") << QStringLiteral("KLX01") << true << true << true;
        QTest::newRow("empty") << QString() << false << false << false;
        QTest::newRow("dot") << QStringLiteral(".") << true << false << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false << false << false;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << false << true << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false << false << false;
        QTest::newRow("climbing") << QStringLiteral("../etc") << false << false << false;
        QTest::newRow("space and umlaut") << QStringLiteral("Jürgen M") << true << true << false;
        QTest::newRow("nul") << withNul << true << false << false;
    }

    void forms()
    {
        QFETCH(QString, name);
        QFETCH(bool, single);
        QFETCH(bool, plain);
        QFETCH(bool, safe);
        QCOMPARE(CSafePathComponent::isSingleComponent(name), single);
        QCOMPARE(CSafePathComponent::isPlainName(name), plain);
        QCOMPARE(CSafePathComponent::isSafe(name), safe);
    }
};

QTEST_GUILESS_MAIN(tst_CSafePathComponent)
#include "tst_CSafePathComponent.moc"
