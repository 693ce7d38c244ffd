#include <QtTest>

#include "CE2EFiles.h"
#include "CTreeComparison.h"

// The end-to-end tests pass when two trees compare equal: a comparison that
// saw nothing, or missed a difference, would let every one of them pass.
class tst_CTreeComparison : public QObject
{
    Q_OBJECT

private slots:
    void seesFilesFoldersAndNotTheMetaFolder()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(CE2EFiles::write(root + QStringLiteral("a/b.txt"), "bytes"));
        QVERIFY(CE2EFiles::write(root + QStringLiteral(".hidden"), ""));
        QVERIFY(QDir().mkpath(root + QStringLiteral("empty")));
        QVERIFY(CE2EFiles::write(root + QStringLiteral(".korvalune/cookie"), "x"));
        const CTreeComparison::TTree tree = CTreeComparison::snapshot(root);
        QCOMPARE(tree.keys(), (QStringList{QStringLiteral(".hidden"), QStringLiteral("a"), QStringLiteral("a/b.txt"),
                                           QStringLiteral("empty")}));
        QVERIFY(tree.value(QStringLiteral("a")).m_IsFolder);
        QCOMPARE(tree.value(QStringLiteral("a/b.txt")).m_Size, qint64(5));
    }

    void differences_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<QString>("line");
        QTest::newRow("equal") << "f" << QByteArray("same") << QByteArray("same") << "";
        QTest::newRow("same size, other bytes") << "f" << QByteArray("abcd") << QByteArray("abce") << "differs: f";
        QTest::newRow("other size") << "f" << QByteArray("abc") << QByteArray("abcd") << "differs: f";
        QTest::newRow("only left") << "f" << QByteArray("x") << QByteArray() << "only on A: f";
        QTest::newRow("only right") << "f" << QByteArray() << QByteArray("x") << "only on B: f";
    }

    void differences()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(QString, line);
        QTemporaryDir a;
        QTemporaryDir b;
        if (!left.isNull())
            QVERIFY(CE2EFiles::write(a.path() + QLatin1Char('/') + path, left));
        if (!right.isNull())
            QVERIFY(CE2EFiles::write(b.path() + QLatin1Char('/') + path, right));
        const QString diff = CTreeComparison::diff(CTreeComparison::snapshot(a.path()), CTreeComparison::snapshot(b.path()),
                                                   QStringLiteral("A"), QStringLiteral("B"));
        if (line.isEmpty())
            QCOMPARE(diff, QString());
        else
            QVERIFY2(diff.startsWith(line), qPrintable(diff));
    }
};

QTEST_GUILESS_MAIN(tst_CTreeComparison)
#include "tst_CTreeComparison.moc"
