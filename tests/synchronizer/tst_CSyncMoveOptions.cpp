// The disk actions of another member's move or rename, for files and
// folders: the cases that decide them, contradicting inputs, and over every
// combination of inputs the actions that must never come together.

#include <QtTest>

#include "synchronizer/CSyncMoveOptions.h"

namespace
{
// r rename, z zero-byte file, d delete, e exchange, c reset current version, x exchange folder
QString fileText(const CSyncMoveOptions::TFileActions& a)
{
    QString text;
    text += a.renameInFS ? QLatin1Char('r') : QLatin1Char('-');
    text += a.createZeroByteFileInFS ? QLatin1Char('z') : QLatin1Char('-');
    text += a.deleteInFS ? QLatin1Char('d') : QLatin1Char('-');
    text += a.exchangeInFS ? QLatin1Char('e') : QLatin1Char('-');
    text += a.resetCurrentVersionInFS ? QLatin1Char('c') : QLatin1Char('-');
    text += a.useExchangeFolder ? QLatin1Char('x') : QLatin1Char('-');
    return text;
}

// r rename, n create, d delete, c reset current version, a any change
QString directoryText(const CSyncMoveOptions::TDirectoryActions& a)
{
    QString text;
    text += a.renameInFS ? QLatin1Char('r') : QLatin1Char('-');
    text += a.createInFS ? QLatin1Char('n') : QLatin1Char('-');
    text += a.deleteInFS ? QLatin1Char('d') : QLatin1Char('-');
    text += a.resetCurrentVersionInFS ? QLatin1Char('c') : QLatin1Char('-');
    text += a.changeInFS ? QLatin1Char('a') : QLatin1Char('-');
    return text;
}
} // namespace

class tst_CSyncMoveOptions : public QObject
{
    Q_OBJECT

private slots:
    void file_data()
    {
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<int>("longer");
        QTest::addColumn<bool>("srcZeroLong");
        QTest::addColumn<bool>("tgtZeroLong");
        QTest::addColumn<bool>("srcLong");
        QTest::addColumn<bool>("tgtLong");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("trashedByID");
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<QString>("actions"); // empty: refused
        QTest::newRow("on disk, target too long but not longer")
            << 5u << 0 << false << true << false << true << false << false << 0u << "r----x";
        QTest::newRow("on disk, target too long and longer")
            << 5u << 1 << false << true << false << true << false << false << 0u << "--d-cx";
        QTest::newRow("placeholder only, all fits") << 0u << 0 << false << false << false << false << false << false
                                                    << 0u << "r-----";
        QTest::newRow("placeholder was too long, now fits")
            << 0u << -1 << true << false << true << false << false << false << 0u << "-z-e--";
        QTest::newRow("placeholder was too long, space downloads nothing")
            << 0u << -1 << true << false << true << false << false << false << 1u << "-z----";
        QTest::newRow("trashed, comes back") << 0u << 0 << false << false << false << false << true << false << 0u
                                             << "-z-e--";
        QTest::newRow("trashed, target too long") << 0u << 1 << false << true << false << true << true << false << 0u
                                                  << "------";
        QTest::newRow("on disk and trashed contradict") << 5u << 0 << false << false << false << false << true
                                                        << false << 0u << "";
        QTest::newRow("source too long but its placeholder not")
            << 0u << 0 << false << false << true << false << false << false << 0u << "";
        QTest::newRow("moved into the trash elsewhere") << 5u << 0 << false << false << false << false << false
                                                        << true << 0u << "--d-cx";
    }

    void file()
    {
        QFETCH(quint32, inFS);
        QFETCH(int, longer);
        QFETCH(bool, srcZeroLong);
        QFETCH(bool, tgtZeroLong);
        QFETCH(bool, srcLong);
        QFETCH(bool, tgtLong);
        QFETCH(bool, trashed);
        QFETCH(bool, trashedByID);
        QFETCH(quint32, mode);
        QFETCH(QString, actions);
        CSyncMoveOptions::TFileActions result;
        const bool ok = CSyncMoveOptions::decideFile(inFS, longer, srcZeroLong, tgtZeroLong, srcLong, tgtLong,
                                                     trashed, trashedByID, mode, result);
        QCOMPARE(ok, !actions.isEmpty());
        if (ok)
            QCOMPARE(fileText(result), actions);
    }

    void directory_data()
    {
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("secondTrashed");
        QTest::addColumn<int>("longer");
        QTest::addColumn<bool>("srcLong");
        QTest::addColumn<bool>("tgtLong");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("srcLongAfter");
        QTest::newRow("on disk, plain rename") << 4294967295u << false << false << 0 << false << false << "r---a"
                                               << false;
        QTest::newRow("on disk, source marked too long: warning, cleared")
            << 4294967295u << false << false << 0 << true << false << "r---a" << false;
        QTest::newRow("on disk, target too long and longer") << 4294967295u << false << false << 1 << false << true
                                                             << "--dca" << false;
        QTest::newRow("off disk, not trashed, source fits: refused") << 0u << false << false << 0 << false << false
                                                                     << "" << false;
        QTest::newRow("off disk, source too long, target fits") << 0u << false << false << -1 << true << false
                                                                << "-n--a" << true;
        QTest::newRow("trashed off disk, second trashed") << 0u << true << true << 0 << false << false << "-----"
                                                          << false;
        QTest::newRow("on disk and trashed contradict") << 4294967295u << true << false << 0 << false << false << ""
                                                        << false;
    }

    void directory()
    {
        QFETCH(quint32, inFS);
        QFETCH(bool, trashed);
        QFETCH(bool, secondTrashed);
        QFETCH(int, longer);
        QFETCH(bool, srcLong);
        QFETCH(bool, tgtLong);
        QFETCH(QString, actions);
        QFETCH(bool, srcLongAfter);
        CSyncMoveOptions::TDirectoryActions result;
        const bool ok =
            CSyncMoveOptions::decideDirectory(inFS, trashed, secondTrashed, longer, srcLong, tgtLong, result);
        QCOMPARE(ok, !actions.isEmpty());
        if (ok) {
            QCOMPARE(directoryText(result), actions);
            QCOMPARE(srcLong, srcLongAfter);
        }
    }

    // Whatever the input, a rename never comes with a placeholder, a content
    // exchange or a deletion, and a deletion never with a placeholder or an
    // exchange; a reset only for what is on disk.
    void exclusionsHoldForEveryInput()
    {
        int accepted = 0;
        for (int bits = 0; bits < (1 << 10); ++bits) {
            const quint32 inFS = (bits & 1) ? 7 : 0;
            const int longer = (bits & 2) ? 1 : ((bits & 4) ? -1 : 0);
            bool srcLong = bits & 16;
            bool tgtLong = bits & 32;
            CSyncMoveOptions::TFileActions a;
            if (!CSyncMoveOptions::decideFile(inFS, longer, bits & 8, bits & 64, srcLong, tgtLong, bits & 128,
                                              bits & 256, (bits & 512) ? 1 : 0, a))
                continue;
            ++accepted;
            QVERIFY(!(a.renameInFS && (a.createZeroByteFileInFS || a.exchangeInFS || a.deleteInFS)));
            QVERIFY(!(a.deleteInFS && (a.createZeroByteFileInFS || a.exchangeInFS)));
            QVERIFY(!a.resetCurrentVersionInFS || inFS != 0);
            QVERIFY(!a.exchangeInFS || !(bits & 512));
        }
        QVERIFY(accepted > 0);
        for (int bits = 0; bits < (1 << 6); ++bits) {
            bool srcLong = bits & 8;
            bool tgtLong = bits & 16;
            CSyncMoveOptions::TDirectoryActions a;
            if (!CSyncMoveOptions::decideDirectory((bits & 1) ? 4294967295u : 0, bits & 2, bits & 4,
                                                   (bits & 32) ? 1 : 0, srcLong, tgtLong, a))
                continue;
            QVERIFY(!(a.renameInFS && (a.createInFS || a.deleteInFS)));
            QVERIFY(!(a.createInFS && a.deleteInFS));
            QCOMPARE(a.changeInFS, a.renameInFS || a.createInFS || a.deleteInFS);
        }
    }
};

QTEST_GUILESS_MAIN(tst_CSyncMoveOptions)
#include "tst_CSyncMoveOptions.moc"
