#include <QtTest>

#include "ReaderWriter/HostServerCom/ITransfer.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandsList.h"

namespace
{
class CCountingTransfer : public ITransfer
{
public:
    int aborts = 0;
    void processObject() override {}
    void abort() override { ++aborts; }
    void reset() override {}
    bool isDAV() const override { return false; }
};

template <class TCommand>
class CWithOperation : public TCommand
{
public:
    CCountingTransfer* operation = new CCountingTransfer;
    CWithOperation() { ATransferCommand::attachOperation(operation); }
};

// One command from its short form: the kind (U blob upload, D download, M
// message package), then the marks r running, c canceled, h on hold, f failed,
// and a number for its retries (-1 when none is given). Space 1 unless "s2".
TTransferCommandPtr made(const QString& form, int index)
{
    TTransferCommandPtr command;
    if (form.startsWith(QLatin1Char('M')))
        command.reset(new CWithOperation<CTransferCommandSendMessages>);
    else if (form.startsWith(QLatin1Char('D')))
        command.reset(new CWithOperation<CTransferCommandDownloadBlob>);
    else
        command.reset(new CWithOperation<CTransferCommandUploadBlob>);
    command->setSpaceID(form.contains(QLatin1String("s2")) ? 2 : 1);
    command->setJobID(quint64(index + 1));
    command->setGlobalID(QStringLiteral("g%1").arg(index));
    command->setInTransfer(form.contains(QLatin1Char('r')));
    command->setCanceled(form.contains(QLatin1Char('c')));
    command->setOnHold(form.contains(QLatin1Char('h')));
    command->setFailed(form.contains(QLatin1Char('f')));
    const QRegularExpressionMatch retries = QRegularExpression(QStringLiteral("(-?\\d+)$")).match(form);
    if (retries.hasMatch() && !form.endsWith(QLatin1String("s2")))
        command->setRetries(retries.captured(1).toInt());
    return command;
}

CTransferCommandsList listOf(const QStringList& forms)
{
    CTransferCommandsList list;
    for (int i = 0; i < forms.size(); ++i)
        list.append(made(forms.at(i), i));
    return list;
}
} // namespace

// The selection rules, the per-space changes and the removals of one queue.
class tst_CTransferCommandsList : public QObject
{
    Q_OBJECT

private slots:
    void selection_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("retriesAfter");
        // Rule 1 getFirstNotInTransfer, 2 getFirstNotFailed, 3 getFirstNotCanceled.
        for (int rule = 1; rule <= 3; ++rule)
            QTest::addRow("empty list, rule %d", rule) << QStringList() << rule << -1 << 0;
        QTest::newRow("running head stops rule 3") << QStringList {"Ur", "U"} << 3 << -1 << 0;
        QTest::newRow("rule 1 takes the idle one behind it") << QStringList {"Ur", "U"} << 1 << 1 << -1;
        QTest::newRow("package behind a canceled entry, rule 3") << QStringList {"Uc", "M"} << 3 << -1 << 0;
        QTest::newRow("package behind a canceled entry, rule 1") << QStringList {"Uc", "M"} << 1 << -1 << 0;
        QTest::newRow("package behind a canceled entry, rule 2") << QStringList {"Uc", "M"} << 2 << -1 << 0;
        QTest::newRow("package at the head") << QStringList {"M", "U"} << 3 << 0 << -1;
        QTest::newRow("package never by rule 1") << QStringList {"M"} << 1 << -1 << 0;
        QTest::newRow("a last retry is used") << QStringList {"U1"} << 1 << 0 << 0;
        QTest::newRow("no retries left") << QStringList {"U0", "U5"} << 1 << 1 << 4;
        QTest::newRow("rule 2 skips the failed") << QStringList {"Uf", "U"} << 2 << 1 << -1;
        QTest::newRow("rule 1 takes the failed") << QStringList {"Uf", "U"} << 1 << 0 << -1;
        QTest::newRow("on hold is skipped") << QStringList {"Dh", "D"} << 1 << 1 << -1;
        QTest::newRow("held head stops rule 3") << QStringList {"Uh", "U"} << 3 << -1 << 0;
    }

    void selection()
    {
        QFETCH(QStringList, list);
        QFETCH(int, rule);
        QFETCH(int, found);
        QFETCH(int, retriesAfter);
        CTransferCommandsList commands = listOf(list);
        const TTransferCommandPtr selected = rule == 1   ? commands.getFirstNotInTransfer()
                                             : rule == 2 ? commands.getFirstNotFailed()
                                                         : commands.getFirstNotCanceled();
        QCOMPARE(selected.isNull(), found < 0);
        if (found < 0)
            return;
        QCOMPARE(selected, commands.at(found));
        QCOMPARE(selected->getRetries(), retriesAfter);
        // The caller marks it running, not the list.
        QVERIFY(!selected->isInTransfer());
    }

    void aLastRetryIsHandedOutOnceAndNoRetriesEveryTime()
    {
        CTransferCommandsList once = listOf({"U1"});
        QVERIFY(once.getFirstNotInTransfer());
        QVERIFY(!once.getFirstNotInTransfer());
        CTransferCommandsList always = listOf({"U"});
        for (int i = 0; i < 3; ++i)
            QCOMPARE(always.getFirstNotInTransfer()->getRetries(), -1);
    }

    void aPackageLeavesOnceTheEntriesBeforeItAreGone()
    {
        CTransferCommandsList list = listOf({"Uc", "M"});
        QVERIFY(!list.getFirstNotCanceled());
        QVERIFY(list.takeCommandByJobID(1));
        QCOMPARE(list.getFirstNotCanceled(), list.at(0));
    }

    void holdKeepsTheListedOnesFree()
    {
        CTransferCommandsList list = listOf({"Uh", "U", "Us2"});
        list.setOnHoldForSpace(1, true, {QStringLiteral("g0")});
        QVERIFY(!list.at(0)->isOnHold());
        QVERIFY(list.at(1)->isOnHold());
        QVERIFY(!list.at(2)->isOnHold());
        list.setOnHoldForSpace(1, false, {});
        QVERIFY(!list.at(1)->isOnHold());
    }

    void abortForSpaceCancelsAllAndNamesTheRunning()
    {
        CTransferCommandsList list = listOf({"Ur", "U", "Urs2"});
        QCOMPARE(list.abortForSpace(1), QList<quint64> {1});
        QVERIFY(list.at(0)->isCanceled() && list.at(1)->isCanceled() && !list.at(2)->isCanceled());
        QVERIFY(!list.at(0)->isInTransfer());
        QCOMPARE(static_cast<CWithOperation<CTransferCommandUploadBlob>*>(list.at(0).data())->operation->aborts, 1);
        QCOMPARE(static_cast<CWithOperation<CTransferCommandUploadBlob>*>(list.at(1).data())->operation->aborts, 0);
        list.resetForSpace(1);
        QVERIFY(!list.at(0)->isCanceled());
        QVERIFY(listOf({}).abortForSpace(1).isEmpty());
    }

    void removalsReturnOnlyTheAbortedRunningOnes()
    {
        CTransferCommandsList list = listOf({"U", "Ur", "D"});
        list.at(1)->setGlobalID(QStringLiteral("g0"));
        const QList<TTransferCommandPtr> aborted = list.takeCommandsByGlobalID(QStringLiteral("g0"));
        QCOMPARE(aborted.size(), 1);
        QCOMPARE(aborted.first()->getJobID(), quint64(2));
        QCOMPARE(list.count(), 1);
        // Taking by job id does not abort.
        CTransferCommandsList running = listOf({"Ur"});
        const TTransferCommandPtr taken = running.takeCommandByJobID(1);
        QVERIFY(taken->isInTransfer());
        QCOMPARE(static_cast<CWithOperation<CTransferCommandUploadBlob>*>(taken.data())->operation->aborts, 0);
    }

    void indexesOutsideTheListAreNull()
    {
        CTransferCommandsList list = listOf({"U"});
        QVERIFY(list.at(-1).isNull());
        QVERIFY(list.at(1).isNull());
        QCOMPARE(list.append(made("D", 1)), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CTransferCommandsList)
#include "tst_CTransferCommandsList.moc"
