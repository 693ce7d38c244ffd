// The folder handlers' decisions apart from disk and database: where a move
// may go, when content kept off the disk comes back, and when an incoming
// folder is made on disk.

#include <QtTest>

#include "synchronizer/CSyncFolderDecisions.h"

class tst_CSyncFolderDecisions : public QObject
{
    Q_OBJECT

private slots:
    void ownSubtree_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("targetParent");
        QTest::addColumn<bool>("inside");
        QTest::newRow("sibling") << "/a/x/" << "/a/y/" << false;
        QTest::newRow("a neighbour that merely begins alike") << "/a/x/" << "/a/xy/" << false;
        QTest::newRow("up to the root") << "/a/x/" << "/" << false;
        QTest::newRow("into itself") << "/a/x/" << "/a/x/" << true;
        QTest::newRow("into its own child") << "/a/x/" << "/a/x/sub/" << true;
        QTest::newRow("deeper, without trailing separators") << "/a/x" << "/a/x/sub/deeper" << true;
        QTest::newRow("other letter case") << "/a/x/" << "/A/X/sub/" << true;
        QTest::newRow("other normalisation form") << QStringLiteral("/a/caf\u00e9/")
                                                  << QStringLiteral("/a/cafe\u0301/sub/") << true;
        QTest::newRow("the root itself") << "/" << "/a/" << true;
    }

    void ownSubtree()
    {
        QFETCH(QString, folder);
        QFETCH(QString, targetParent);
        QFETCH(bool, inside);
        QCOMPARE(CSyncFolderDecisions::isInsideOwnSubtree(folder, targetParent), inside);
    }

    void putsBack_data()
    {
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("targetTooLong");
        QTest::addColumn<int>("lengthChange");
        QTest::addColumn<bool>("putsBack");
        QTest::newRow("made at a place that fits") << false << false << true << false << false << 0 << true;
        QTest::newRow("renamed to a shorter name") << false << true << false << false << false << -1 << true;
        QTest::newRow("renamed to a name as long") << false << true << false << false << false << 0 << false;
        QTest::newRow("renamed to a longer name") << false << true << false << false << false << 1 << false;
        QTest::newRow("taken off the disk") << false << false << false << true << true << 1 << false;
        QTest::newRow("stays off the disk") << false << false << false << false << true << -1 << false;
        QTest::newRow("in the trash") << true << false << true << false << false << -1 << false;
    }

    void putsBack()
    {
        QFETCH(bool, trashed);
        QFETCH(bool, rename);
        QFETCH(bool, create);
        QFETCH(bool, remove);
        QFETCH(bool, targetTooLong);
        QFETCH(int, lengthChange);
        QFETCH(bool, putsBack);
        CSyncMoveOptions::TDirectoryActions actions;
        actions.renameInFS = rename;
        actions.createInFS = create;
        actions.deleteInFS = remove;
        QCOMPARE(CSyncFolderDecisions::putsBackContent(trashed, actions, targetTooLong, lengthChange), putsBack);
    }
};

QTEST_GUILESS_MAIN(tst_CSyncFolderDecisions)
#include "tst_CSyncFolderDecisions.moc"
