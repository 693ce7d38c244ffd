#include <QtTest>

#include "CMessageCapture.h"
#include "watcher/CFSLayerPaths.h"

class tst_CFSLayerPaths : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("file in a folder") << "/docs/a.txt" << "/docs/" << "a.txt" << "";
        QTest::newRow("entry of the root") << "/report.pdf" << "/" << "report" << ".pdf";
        QTest::newRow("bare name") << "notes.tar.gz" << "/" << "notes" << ".tar.gz";
        QTest::newRow("dot at index 1") << "/x/a.b" << "/x/" << "a.b" << "";
        QTest::newRow("hidden file") << "/x/.hidden" << "/x/" << ".hidden" << "";
        QTest::newRow("folder with a trailing slash") << "/a/b/" << "/a/" << "b" << "";
    }

    void split()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, base);
        QFETCH(QString, suffix);
        QString folder;
        QString name;
        QVERIFY(CFSLayerPaths::splitPath(path, folder, name, false, true));
        QCOMPARE(folder, parent);
        QString baseName;
        QString rest;
        QVERIFY(CFSLayerPaths::splitPath(path, folder, baseName, rest, false, true));
        QCOMPARE(baseName, base);
        QCOMPARE(rest, suffix);
    }

    void splitFailsWithoutComponents()
    {
        CMessageCapture capture;
        QString parent = QStringLiteral("kept");
        QString name = QStringLiteral("kept");
        QVERIFY(!CFSLayerPaths::splitPath(QString(), parent, name, false, true));
        QVERIFY(capture.contains(QStringLiteral("path is empty !!!")));
        QVERIFY(!CFSLayerPaths::splitPath(QStringLiteral("//"), parent, name, false, true));
        QVERIFY(capture.contains(QStringLiteral("error generating scattered path hierarchy ...")));
        QCOMPARE(parent, QStringLiteral("kept"));
    }

    void spaceRelative_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("separators");
        QTest::addColumn<QString>("relative");
        QTest::newRow("folder in the space") << "/home/u/Space" << "/home/u/Space/docs" << true << "/docs/";
        QTest::newRow("the space folder") << "/home/u/Space" << "/home/u/Space" << true << "/";
        QTest::newRow("without separators") << "/home/u/Space/" << "/home/u/Space/docs/sub/" << false << "docs/sub";
        QTest::newRow("case matters") << "/home/u/space" << "/home/u/Space/docs" << true << "/home/u/Space/docs/";
        QTest::newRow("empty path") << "/home/u/Space" << "" << true << "/";
        QTest::newRow("neighbour folder") << "/home/u/Space" << "/home/u/Space2/x" << true << "/home/u/Space2/x/";
    }

    void spaceRelative()
    {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(bool, separators);
        QFETCH(QString, relative);
        QCOMPARE(CFSLayerPaths::makeSpaceRelativePath(root, path, false, separators), relative);
    }

    void separatorsAdded()
    {
        QString empty;
        CFSLayerPaths::addSeparators(empty, false);
        QCOMPARE(empty, QStringLiteral("/"));
        QString plain = QStringLiteral("a/b");
        CFSLayerPaths::addSeparators(plain, false);
        QCOMPARE(plain, QStringLiteral("/a/b/"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSLayerPaths)
#include "tst_CFSLayerPaths.moc"
