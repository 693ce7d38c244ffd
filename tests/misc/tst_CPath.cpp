#include <QtTest>

#include "CMessageCapture.h"
#include "misc/CPath.h"

class tst_CPath : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<bool>("leading");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<QString>("string");
        QTest::newRow("empty") << QString() << QStringList() << false << false << QString();
        QTest::newRow("root") << QStringLiteral("/") << QStringList() << true << true << QStringLiteral("/");
        QTest::newRow("double slashes") << QStringLiteral("//a///b//") << QStringList({"a", "b"}) << true << true
                                        << QStringLiteral("/a/b/");
        QTest::newRow("relative") << QStringLiteral("a/b") << QStringList({"a", "b"}) << false << false
                                  << QStringLiteral("a/b");
        QTest::newRow("url") << QStringLiteral("https://host.example/dav/x/") << QStringList({"https:", "host.example", "dav", "x"})
                             << false << true << QStringLiteral("https:/host.example/dav/x/");
        QTest::newRow("non-ascii") << QStringLiteral("/Räume/Übersicht") << QStringList({"Räume", "Übersicht"}) << true
                                   << false << QStringLiteral("/Räume/Übersicht");
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, components);
        QFETCH(bool, leading);
        QFETCH(bool, trailing);
        QFETCH(QString, string);
        const CPath path(text);
        QCOMPARE(path.count(), components.size());
        for (int i = 0; i < components.size(); ++i)
            QCOMPARE(path.at(i), components.at(i));
        QCOMPARE(path.startsWithSlash(), leading);
        QCOMPARE(path.endsWithSlash(), trailing);
        QCOMPARE(path.toString(), string);
        QCOMPARE(path.isEmpty(), string.isEmpty());
        QCOMPARE(CPath(string), path);
    }

    void otherSources()
    {
        QCOMPARE(CPath("/a/b").toString(), QStringLiteral("/a/b"));
        QCOMPARE(CPath("/Räume").toString(), QStringLiteral("/Räume"));
        QCOMPARE(CPath(QDir(QStringLiteral("/usr/lib"))).toString(), QStringLiteral("/usr/lib"));
        QCOMPARE(CPath(QFile(QStringLiteral("rel/f.txt"))).toString(), QStringLiteral("rel/f.txt"));
        QCOMPARE(CPath(QFileInfo(QStringLiteral("/tmp/x"))).toString(), QStringLiteral("/tmp/x"));
        QVERIFY(CPath().isEmpty());
    }

    void comparison()
    {
        QVERIFY(CPath("/a/b") != CPath("a/b"));
        QVERIFY(CPath("/a/b") != CPath("/a/b/"));
        QVERIFY(CPath("/a/B") != CPath("/a/b"));
        QCOMPARE(qHash(CPath("/a/B")), qHash(CPath("/a/b")));
        QVERIFY(CPath("/a/b") < CPath("/a/c"));
        QVERIFY(!(CPath("/a/b") < CPath("/a/b")));
        QSet<CPath> set{CPath("/a/B"), CPath("/a/b"), CPath("/a/b")};
        QCOMPARE(set.size(), 2);
    }

    void gluingAndJoining_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("glue suffix") << QStringLiteral("/a/b") << QStringLiteral("c") << QString() << QStringLiteral("/a/bc");
        QTest::newRow("after slash") << QStringLiteral("/a/b/") << QStringLiteral("c") << QString() << QStringLiteral("/a/b/c");
        QTest::newRow("absolute other") << QStringLiteral("/a/b") << QStringLiteral("/c") << QString()
                                        << QStringLiteral("/a/b/c");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("c") << QString() << QStringLiteral("/c");
        QTest::newRow("empty base") << QString() << QStringLiteral("c") << QString() << QStringLiteral("c");
        QTest::newRow("trailing taken") << QStringLiteral("/a/b/") << QStringLiteral("c/") << QString()
                                        << QStringLiteral("/a/b/c/");
        QTest::newRow("empty other") << QStringLiteral("/a/b") << QString() << QString() << QStringLiteral("/a/b");
        QTest::newRow("part suffix") << QStringLiteral("/d/file") << QStringLiteral(".part") << QString()
                                     << QStringLiteral("/d/file.part");
        QTest::newRow("join extension") << QStringLiteral("/a/b/") << QStringLiteral("c") << QStringLiteral("txt")
                                        << QStringLiteral("/a/b/c.txt");
        QTest::newRow("join glued") << QStringLiteral("/a/b") << QStringLiteral("c") << QStringLiteral("txt")
                                    << QStringLiteral("/a/bc.txt");
        QTest::newRow("dotted extension") << QStringLiteral("/a/b/") << QStringLiteral("c") << QStringLiteral(".txt")
                                          << QStringLiteral("/a/b/c..txt");
        QTest::newRow("slashed extension") << QStringLiteral("/a/") << QStringLiteral("c") << QStringLiteral("/txt/")
                                           << QStringLiteral("/a/c.txt");
    }

    void gluingAndJoining()
    {
        QFETCH(QString, base);
        QFETCH(QString, other);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(CPath(base).join(CPath(other), extension).toString(), expected);
        if (extension.isEmpty()) {
            CPath path(base);
            path += CPath(other);
            QCOMPARE(path.toString(), expected);
            QCOMPARE((CPath(base) + CPath(other)).toString(), expected);
        }
    }

    void prepending()
    {
        CPath path("c/d");
        path.prepend(CPath("/a/b/"));
        QCOMPARE(path.toString(), QStringLiteral("/a/b/c/d"));
    }

    void relativePaths_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below") << QStringLiteral("/a/b") << QStringLiteral("/a/b/c/d") << QStringLiteral("c/d");
        QTest::newRow("elsewhere") << QStringLiteral("/a/b") << QStringLiteral("/x/y") << QStringLiteral("x/y");
        QTest::newRow("passed over") << QStringLiteral("/a/b") << QStringLiteral("/b/c") << QStringLiteral("c");
        QTest::newRow("trailing kept") << QStringLiteral("/a") << QStringLiteral("/a/f/") << QStringLiteral("f/");
    }

    void relativePaths()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(CPath(base).relativePath(CPath(path)).toString(), expected);
    }

    void parents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::newRow("two levels") << QStringLiteral("/a/b") << QStringLiteral("/a/");
        QTest::newRow("one level") << QStringLiteral("/a") << QStringLiteral("/");
        QTest::newRow("relative") << QStringLiteral("a") << QStringLiteral("/");
    }

    void parents()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        CMessageCapture capture;
        QCOMPARE(CPath(path).parentPath().toString(), parent);
        QVERIFY(capture.messages().isEmpty());
    }

    void parentOfRootAsserts()
    {
        CMessageCapture capture;
        QCOMPARE(CPath("/").parentPath().toString(), QStringLiteral("/"));
        QVERIFY(capture.contains(QStringLiteral("ASSERT: \"!ret.m_Path.isEmpty()\"")));
    }

    void editingComponents()
    {
        CPath path("/a/b");
        path.lastComponent() = QStringLiteral("c/d");
        QCOMPARE(path.toString(), QStringLiteral("/a/c/d"));
        QCOMPARE(path.count(), 3);

        CPath empty;
        QCOMPARE(empty.lastComponent(), QString());
        QCOMPARE(empty.count(), 0);
        QVERIFY(empty.isEmpty());

        CPath edited("/x/y");
        edited[0] = QStringLiteral("p/q");
        // A copy and an assignment of an edited path equal the parsed path.
        const CPath copied(edited);
        CPath assigned;
        assigned = edited;
        QCOMPARE(copied, CPath("/p/q/y"));
        QCOMPARE(assigned, CPath("/p/q/y"));
        QCOMPARE(assigned.count(), 3);
        QCOMPARE(qHash(assigned), qHash(CPath("/p/q/y")));
    }

    void hashOfEmptyPathAsserts()
    {
        CMessageCapture capture;
        qHash(CPath());
        QVERIFY(capture.contains(QStringLiteral("ASSERT: \"!rhs.toString().isEmpty()\"")));
    }

    void debugOutput()
    {
        QString text;
        QDebug(&text) << CPath("/a b/c") << 1;
        QCOMPARE(text, QStringLiteral("\"/a b/c\" 1 "));
    }
};

QTEST_GUILESS_MAIN(tst_CPath)
#include "tst_CPath.moc"
