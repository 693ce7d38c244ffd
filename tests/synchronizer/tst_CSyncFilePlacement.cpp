// Which disk steps a file's rename, move or restore takes, and what a
// restore of a live file amounts to: pure decisions over rows and events.

#include <QtTest>

#include "synchronizer/CSyncFilePlacement.h"

class tst_CSyncFilePlacement : public QObject
{
    Q_OBJECT

private slots:
    // The gates the trash states and the path-length rule put on the
    // actions the move options chose.
    void diskSteps_data()
    {
        QTest::addColumn<QString>("actions"); // letters: r rename, c create, d delete, x exchange, z reset
        QTest::addColumn<bool>("targetTooLong");
        QTest::addColumn<bool>("targetPlaceholderTooLong");
        QTest::addColumn<bool>("fileTrashed");
        QTest::addColumn<bool>("targetTrashed");
        QTest::addColumn<QString>("steps"); // the same letters, in the order they run
        QTest::newRow("live into live: everything chosen runs") << "crdxz" << false << false << false << false
                                                                 << "cxdrz";
        QTest::newRow("into a trashed folder: nothing lands there") << "crdxz" << false << false << false << true
                                                                     << "dz";
        QTest::newRow("a trashed file: nothing to take from the disk") << "crdxz" << false << false << true
                                                                        << false << "cxz";
        QTest::newRow("target too long: no content, placeholder still")
            << "cx" << true << false << true << false << "c";
        QTest::newRow("placeholder too long: content only") << "cx" << false << true << true << false << "x";
        QTest::newRow("nothing chosen") << "" << false << false << false << false << "";
    }

    void diskSteps()
    {
        QFETCH(QString, actions);
        QFETCH(bool, targetTooLong);
        QFETCH(bool, targetPlaceholderTooLong);
        QFETCH(bool, fileTrashed);
        QFETCH(bool, targetTrashed);
        QFETCH(QString, steps);
        CSyncMoveOptions::TFileActions chosen;
        chosen.renameInFS = actions.contains('r');
        chosen.createZeroByteFileInFS = actions.contains('c');
        chosen.deleteInFS = actions.contains('d');
        chosen.exchangeInFS = actions.contains('x');
        chosen.resetCurrentVersionInFS = actions.contains('z');
        const CSyncFilePlacement::TDiskSteps result = CSyncFilePlacement::diskSteps(
            chosen, targetTooLong, targetPlaceholderTooLong, fileTrashed, targetTrashed);
        QString taken;
        if (result.createPlaceholder)
            taken += 'c';
        if (result.exchange)
            taken += 'x';
        if (result.remove)
            taken += 'd';
        if (result.move)
            taken += 'r';
        if (result.reset)
            taken += 'z';
        QCOMPARE(taken, steps);
    }

    void restoreKind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("where it stands") << "/docs/" << "a.txt" << int(CSyncFilePlacement::eInPlace);
        QTest::newRow("another name") << "/docs/" << "b.txt" << int(CSyncFilePlacement::eRename);
        QTest::newRow("letter case counts") << "/docs/" << "A.txt" << int(CSyncFilePlacement::eRename);
        QTest::newRow("another folder") << "/bin/" << "a.txt" << int(CSyncFilePlacement::eMove);
        QTest::newRow("both") << "/bin/" << "b.txt" << int(CSyncFilePlacement::eMoveAndRename);
    }

    void restoreKind()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(CSyncFilePlacement::restoreKind("/docs/", "a.txt", path, name)), kind);
    }
};

QTEST_GUILESS_MAIN(tst_CSyncFilePlacement)
#include "tst_CSyncFilePlacement.moc"
