#include <QtTest>

#include "CMessageCapture.h"
#include "fsapi/CPathOperations.h"
#include "misc/dateTimeFromMSecs.h"

class tst_CPathOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Byte lengths are those of the local 8-bit encoding.
        QCOMPARE(QString::fromUtf8("\xc3\xa4").toLocal8Bit().size(), 2);
    }

    void separators_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::newRow("empty") << "" << "/" << "/";
        QTest::newRow("root") << "/" << "/" << "";
        QTest::newRow("many") << "//a//" << "//a//" << "a";
        QTest::newRow("relative") << "a/b" << "/a/b/" << "a/b";
    }

    void separators()
    {
        QFETCH(QString, path);
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QString a = path;
        CPathOperations::addSeparators(a, false);
        QCOMPARE(a, added);
        QString r = path;
        CPathOperations::removeSeparators(r, false);
        QCOMPARE(r, removed);
    }

    void buildPath_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with extension") << "/a/b/" << "c" << "txt" << false << "/a/b/c.txt";
        QTest::newRow("empty directory") << "" << "c" << "" << false << "/c";
        QTest::newRow("name with separators") << "/a/" << "/b/" << "" << false << "/a/b";
        QTest::newRow("trailing") << "/a/" << "/b/" << "" << true << "/a/b/";
        QTest::newRow("root") << "" << "/" << "" << false << "/";
    }

    void buildPath()
    {
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(bool, trailing);
        QFETCH(QString, expected);
        QCOMPARE(CPathOperations::buildPath(directory, name, extension, false, trailing), expected);
    }

    void split_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withSeparators");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parents");
        QTest::newRow("three") << "/a/b/c" << true << "/a/b/" << "c" << QStringList({"", "/", "/a/", "/a/b/"});
        QTest::newRow("three bare") << "/a/b/c" << false << "a/b" << "c" << QStringList({"", "", "a", "a/b"});
        QTest::newRow("one") << "/x" << true << "/" << "x" << QStringList({"", "/"});
        QTest::newRow("root") << "/" << true << "" << "/" << QStringList({""});
        QTest::newRow("relative, doubled") << "a//b/" << true << "/a/" << "b" << QStringList({"", "/", "/a/"});
    }

    void split()
    {
        QFETCH(QString, path);
        QFETCH(bool, withSeparators);
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(QStringList, parents);
        QString gotParent;
        QString gotName;
        QVERIFY(CPathOperations::splitPath(path, gotParent, gotName, false, withSeparators));
        QCOMPARE(gotParent, parent);
        QCOMPARE(gotName, name);
        QCOMPARE(CPathOperations::parentPath(path, false, withSeparators), parent);
        QStringList gotParents;
        QStringList names{"left over"};
        QVERIFY(CPathOperations::generateScatteredPathHierarchy(path, gotParents, names, false, withSeparators));
        QCOMPARE(gotParents, parents);
        QCOMPARE(names.size(), parents.size());
        QCOMPARE(names.first(), QStringLiteral("/"));
        QCOMPARE(names.last(), name);
    }

    void splitEmpty()
    {
        CMessageCapture capture;
        QString parent = "p";
        QString name = "n";
        QVERIFY(!CPathOperations::splitPath("", parent, name, false, true));
        QCOMPARE(parent, QStringLiteral("p"));
        QCOMPARE(name, QStringLiteral("n"));
        QVERIFY(capture.contains("path is empty !!!"));
        QCOMPARE(CPathOperations::parentPath("", false, true), QString());
    }

    void extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        QTest::newRow("double") << "/d/archive.tar.gz" << "archive" << ".tar.gz";
        QTest::newRow("dot at one") << "/d/a.txt" << "a.txt" << "";
        QTest::newRow("hidden") << "/d/.hidden" << ".hidden" << "";
        QTest::newRow("two letters") << "/d/ab.txt" << "ab" << ".txt";
        QTest::newRow("none") << "/d/noext" << "noext" << "";
    }

    void extension()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QString parent;
        QString gotBase;
        QString gotExtension = "stale";
        QVERIFY(CPathOperations::splitPath(path, parent, gotBase, gotExtension, false, true));
        QCOMPARE(parent, QStringLiteral("/d/"));
        QCOMPARE(gotBase, base);
        QCOMPARE(gotExtension, extension);
    }

    void spaceRelative_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withSeparators");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside") << "/r" << "/r/x/y" << true << "/x/y/";
        QTest::newRow("inside bare") << "/r" << "/r/x/y" << false << "x/y";
        QTest::newRow("root itself") << "/r" << "/r" << true << "/";
        QTest::newRow("root itself bare") << "/r" << "/r" << false << "";
        QTest::newRow("root with slash, bare") << "/r/" << "/r" << false << "/";
        QTest::newRow("empty path") << "/r" << "" << true << "/";
        // A neighbour whose name begins like the root is not inside it.
        QTest::newRow("neighbour") << "/r" << "/r2/x" << true << "/r2/x/";
        QTest::newRow("neighbour bare") << "/home/u/space" << "/home/u/space2/x" << false << "home/u/space2/x";
    }

    void spaceRelative()
    {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(bool, withSeparators);
        QFETCH(QString, expected);
        QCOMPARE(CPathOperations::makeSpaceRelativePath(root, path, false, withSeparators), expected);
    }

    // A walk asks for one folder many times in a row: an answer must follow
    // every argument, never the previous call.
    void spaceRelativeRepeatedWithOneArgumentChanged()
    {
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/r", "/r/x", false, true), QStringLiteral("/x/"));
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/r", "/r/x", false, true), QStringLiteral("/x/"));
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/q", "/r/x", false, true), QStringLiteral("/r/x/"));
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/q", "/q/y", false, true), QStringLiteral("/y/"));
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/q", "/q/y", false, false), QStringLiteral("y"));
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/q", "/q/y", true, false), QStringLiteral("y"));
        QCOMPARE(CPathOperations::makeSpaceRelativePath("/q", "/q/y/z", true, false), QStringLiteral("y/z"));
    }

    void spaceRelativeWithoutRoot()
    {
        CMessageCapture capture;
        QCOMPARE(CPathOperations::makeSpaceRelativePath("", "/r/x", false, true), QStringLiteral("/r/x"));
        QVERIFY(capture.contains("spacePath is empty !!!"));
    }

    void pathLength_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowFullLength");
        QTest::addColumn<bool>("tooLong");
        const QString twoByte = QString::fromUtf8("\xc3\xa4");
        QTest::newRow("254") << "/a/" << QString(254, 'n') << false << false;
        QTest::newRow("255") << "/a/" << QString(255, 'n') << false << true;
        QTest::newRow("255 allowed") << "/a/" << QString(255, 'n') << true << false;
        QTest::newRow("256 allowed") << "/a/" << QString(256, 'n') << true << true;
        QTest::newRow("component 255") << "/x/" + QString(255, 'c') + "/" << "n" << false << false;
        QTest::newRow("component 256") << "/x/" + QString(256, 'c') + "/" << "n" << false << true;
        QTest::newRow("200 two-byte letters") << "/" << twoByte.repeated(200) << true << true;
        QTest::newRow("127 two-byte letters") << "/" << twoByte.repeated(127) << false << false;
        QTest::newRow("empty parent") << "" << "n" << false << false;
    }

    void pathLength()
    {
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(bool, allowFullLength);
        QFETCH(bool, tooLong);
        CMessageCapture capture;
        QCOMPARE(CPathOperations::isPathTooLong("/space", parent, name, allowFullLength), tooLong);
        QCOMPARE(capture.contains("path too long"), tooLong);
        if (tooLong)
            QVERIFY2(capture.contains(QStringLiteral("\"/space\" (6)")), qPrintable(capture.messages().join("|")));
    }

    void byteLengthComparison()
    {
        const QString twoLetters = QString::fromUtf8("\xc3\xa4\xc3\xb6");
        QCOMPARE(CPathOperations::compareLocal8BitLength(twoLetters, "abcd"), 0);
        QCOMPARE(CPathOperations::compareLocal8BitLength(twoLetters, "abc"), 1);
        QCOMPARE(CPathOperations::compareLocal8BitLength("abc", twoLetters), -1);
    }

    void collisionNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("conflict");
        QTest::addColumn<QString>("collision");
        QTest::newRow("extension") << "report.txt" << "report(200102030405-alice).txt"
                                   << "report(alice-200102030405).txt";
        QTest::newRow("dot at one") << "a.txt" << "a.txt(200102030405-alice)" << "a.txt(alice-200102030405)";
        // A marker-like text in a name stays as it is.
        QTest::newRow("percent") << "100%1.txt" << "100%1(200102030405-alice).txt"
                                 << "100%1(alice-200102030405).txt";
    }

    void collisionNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, conflict);
        QFETCH(QString, collision);
        // The same instant given with an offset: the names use UTC.
        const QDateTime time = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC).toOffsetFromUtc(3600);
        QCOMPARE(CPathOperations::createConflictName(file, time, "alice"), conflict);
        QCOMPARE(CPathOperations::createNameCollisionName(file, time, "alice"), collision);
    }

    void millisecondTimes()
    {
        const QDateTime expected(QDate(2017, 7, 14), QTime(2, 40, 0, 123), Qt::UTC);
        QCOMPARE(dateTimeFromMSecs(1500000000123.0), expected);
        QCOMPARE(dateTimeFromMSecs(quint64(1500000000123ull)), expected);
        // Beyond the 32-bit second count.
        QCOMPARE(dateTimeFromMSecs(5000000000000.0).date().year(), 2128);
        QCOMPARE(dateTimeFromMSecs(-1000.0), QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(tst_CPathOperations)
#include "tst_CPathOperations.moc"
