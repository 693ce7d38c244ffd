#include <QtTest>

#include <QThread>

#include "CMessageCapture.h"
#include "threading/exceptions/CException.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"

namespace {
// An operation that notes the thread its abort ran in and when it is gone.
class CRecordingTransfer : public ITransfer
{
public:
    QThread* abortedIn = nullptr;
    bool* destroyed = nullptr;
    bool throwOnStart = false;
    int starts = 0;
    int resets = 0;
    ~CRecordingTransfer() override
    {
        if (destroyed)
            *destroyed = true;
    }
    void processObject() override
    {
        ++starts;
        if (throwOnStart)
            throw 7;
    }
    void abort() override { abortedIn = QThread::currentThread(); }
    void reset() override { ++resets; }
    bool isDAV() const override { return false; }
};

// Attaches any operation, as the typed setters do.
class COpenUploadCommand : public CTransferCommandUploadBlob
{
public:
    using ATransferCommand::attachOperation;
};

class COpenDownloadCommand : public CTransferCommandDownloadBlob
{
public:
    using ATransferCommand::attachOperation;
};

template <class TCommand>
class COpen : public TCommand
{
public:
    using ATransferCommand::attachOperation;
};

// A command of the kind, with a recording operation unless none is wanted.
QSharedPointer<ATransferCommand> commandOfKind(int kind, CRecordingTransfer* operation)
{
    QSharedPointer<ATransferCommand> made;
    switch (kind) {
    case ATransferCommand::eUploadBlob: {
        auto* command = new COpen<CTransferCommandUploadBlob>;
        if (operation)
            command->attachOperation(operation);
        made.reset(command);
        break;
    }
    case ATransferCommand::eDownload: {
        auto* command = new COpen<CTransferCommandDownloadBlob>;
        if (operation)
            command->attachOperation(operation);
        made.reset(command);
        break;
    }
    case ATransferCommand::eDeleteBlob: {
        auto* command = new COpen<CTransferCommandDeleteBlob>;
        if (operation)
            command->attachOperation(operation);
        made.reset(command);
        break;
    }
    default: {
        auto* command = new COpen<CTransferCommandSendMessages>;
        if (operation)
            command->attachOperation(operation);
        made.reset(command);
    }
    }
    return made;
}

void addKinds()
{
    QTest::addColumn<int>("kind");
}
}

// The queued command: copies carry the state and never the operation, and an
// operation is aborted and dropped only in its own thread, whoever asks.
class tst_ATransferCommand : public QObject
{
    Q_OBJECT

private slots:
    void newCommandStartsNeutral()
    {
        CTransferCommandDownloadBlob command;
        QCOMPARE(command.getCommandType(), int(ATransferCommand::eDownload));
        QCOMPARE(command.getRetries(), -1);
        QVERIFY(command.isResetRetriesOnProgress());
        QVERIFY(!command.isInTransfer() && !command.hasFailed() && !command.isOnHold() && !command.isCanceled());
        QVERIFY(command.isStartable());
    }

    void everyKindStartsNeutral_data()
    {
        addKinds();
        QTest::newRow("upload") << int(ATransferCommand::eUploadBlob);
        QTest::newRow("download") << int(ATransferCommand::eDownload);
        QTest::newRow("delete") << int(ATransferCommand::eDeleteBlob);
        QTest::newRow("send messages") << int(ATransferCommand::eSendMessages);
    }

    void everyKindStartsNeutral()
    {
        QFETCH(int, kind);
        const QSharedPointer<ATransferCommand> command = commandOfKind(kind, nullptr);
        QCOMPARE(command->getCommandType(), kind);
        QVERIFY(command->isEmpty());
        QCOMPARE(command->getRetries(), -1);
        QVERIFY(command->isResetRetriesOnProgress());
        QVERIFY(command->getLocalPath().isEmpty() && !command->getLocalPath().isNull());
    }

    // What each kind does without its operation: "throws", "reports" (a
    // critical assertion line, nothing else) or "nothing".
    void missingOperation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("outcome");
        const int upload = ATransferCommand::eUploadBlob;
        const int download = ATransferCommand::eDownload;
        const int remove = ATransferCommand::eDeleteBlob;
        const int send = ATransferCommand::eSendMessages;
        QTest::newRow("upload start") << upload << "start" << "reports";
        QTest::newRow("upload abort") << upload << "abort" << "reports";
        QTest::newRow("upload reset") << upload << "reset" << "reports";
        QTest::newRow("upload capability") << upload << "capability" << "nothing";
        QTest::newRow("download start") << download << "start" << "throws";
        QTest::newRow("download abort") << download << "abort" << "throws";
        QTest::newRow("download reset") << download << "reset" << "nothing";
        QTest::newRow("download capability") << download << "capability" << "throws";
        QTest::newRow("download last log") << download << "lastLog" << "throws";
        QTest::newRow("delete start") << remove << "start" << "throws";
        QTest::newRow("delete abort") << remove << "abort" << "throws";
        QTest::newRow("delete reset") << remove << "reset" << "throws";
        QTest::newRow("delete capability") << remove << "capability" << "throws";
        QTest::newRow("send start") << send << "start" << "throws";
        QTest::newRow("send abort") << send << "abort" << "nothing";
        QTest::newRow("send reset") << send << "reset" << "nothing";
        QTest::newRow("send capability") << send << "capability" << "nothing";
        QTest::newRow("send put log") << send << "putLog" << "throws";
    }

    void missingOperation()
    {
        QFETCH(int, kind);
        QFETCH(QString, call);
        QFETCH(QString, outcome);
        const QSharedPointer<ATransferCommand> command = commandOfKind(kind, nullptr);
        CMessageCapture capture;
        bool threw = false;
        try {
            if (call == QLatin1String("start"))
                command->start();
            else if (call == QLatin1String("abort"))
                command->abort();
            else if (call == QLatin1String("reset"))
                command->reset();
            else if (call == QLatin1String("capability"))
                QVERIFY(!command->hasOperationCapability());
            else if (call == QLatin1String("lastLog"))
                qSharedPointerCast<CTransferCommandDownloadBlob>(command)->changeToLastLog();
            else
                qSharedPointerCast<CTransferCommandSendMessages>(command)->getPutLog();
        } catch (CException* exception) {
            threw = true;
            delete exception;
        }
        QCOMPARE(threw, outcome == QLatin1String("throws"));
        QCOMPARE(capture.contains(QStringLiteral("ASSERT: \"m_Upload\"")), outcome == QLatin1String("reports"));
        // Nothing was started.
        QVERIFY(!command->isInTransfer());
    }

    void startAndAbortSetTheFlagPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inTransferWhenStartThrows");
        QTest::addColumn<bool>("inTransferAfterAbort");
        QTest::newRow("upload") << int(ATransferCommand::eUploadBlob) << true << false;
        QTest::newRow("download") << int(ATransferCommand::eDownload) << true << false;
        // A deletion counts as running only once it was sent off.
        QTest::newRow("delete") << int(ATransferCommand::eDeleteBlob) << false << false;
        // An append may have reached the log already: its outcome decides.
        QTest::newRow("send messages") << int(ATransferCommand::eSendMessages) << true << true;
    }

    void startAndAbortSetTheFlagPerKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, inTransferWhenStartThrows);
        QFETCH(bool, inTransferAfterAbort);
        auto* operation = new CRecordingTransfer;
        operation->throwOnStart = true;
        const QSharedPointer<ATransferCommand> command = commandOfKind(kind, operation);
        bool threw = false;
        try {
            command->start();
        } catch (int) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(command->isInTransfer(), inTransferWhenStartThrows);
        operation->throwOnStart = false;
        command->start();
        QVERIFY(command->isInTransfer());
        command->abort();
        QCOMPARE(operation->abortedIn, QThread::currentThread());
        QCOMPARE(command->isInTransfer(), inTransferAfterAbort);
    }

    void aDownloadIsNeverReset()
    {
        auto* operation = new CRecordingTransfer;
        const QSharedPointer<ATransferCommand> download = commandOfKind(ATransferCommand::eDownload, operation);
        download->reset();
        QCOMPARE(operation->resets, 0);
        auto* other = new CRecordingTransfer;
        const QSharedPointer<ATransferCommand> upload = commandOfKind(ATransferCommand::eUploadBlob, other);
        upload->reset();
        QCOMPARE(other->resets, 1);
    }

    void copyKeepsStateButNoOperation()
    {
        COpenUploadCommand original;
        original.setSpaceID(4);
        original.setGlobalID(QStringLiteral("ab_1"));
        original.setJobID(17);
        original.setRetries(2);
        original.setPublic(true);
        original.setFileName(QStringLiteral("ab_1"));
        original.setRealFileName(QStringLiteral("report.pdf"));
        original.attachOperation(new CRecordingTransfer);
        QVERIFY(original.getOperation());
        const CTransferCommandUploadBlob copy(original);
        QCOMPARE(copy.getSpaceID(), 4u);
        QCOMPARE(copy.getGlobalID(), QStringLiteral("ab_1"));
        QCOMPARE(copy.getJobID(), quint64(17));
        QCOMPARE(copy.getRetries(), 2);
        QVERIFY(copy.isPublic());
        QCOMPARE(copy.getRealFileName(), QStringLiteral("report.pdf"));
        QVERIFY(!copy.getOperation());
    }

    void packageCopyStartsWithoutBlobs()
    {
        COpen<CTransferCommandSendMessages> package;
        package.setEventCount(5);
        package.setFailed(true);
        package.setOnHold(true);
        package.setRetries(3);
        package.insertBlob(QStringLiteral("/archiv/AB/G1/AB_1M"), true);
        package.attachOperation(new CRecordingTransfer);
        const CTransferCommandSendMessages copy(package);
        QCOMPARE(copy.getEventCount(), 5u);
        QVERIFY(copy.hasFailed() && copy.isOnHold());
        QCOMPARE(copy.getRetries(), 3);
        QVERIFY(copy.getBlobs().isEmpty());
        QVERIFY(copy.isEmpty());
    }

    void abortFromAnotherThreadRunsInTheOperationsThread()
    {
        QThread owner;
        owner.start();
        auto* operation = new CRecordingTransfer;
        bool destroyed = false;
        operation->destroyed = &destroyed;
        operation->moveToThread(&owner);
        {
            auto command = QSharedPointer<COpenDownloadCommand>::create();
            command->attachOperation(operation);
            command->abort();
            QTRY_COMPARE(operation->abortedIn, &owner);
        }
        // Dropping the command from this thread deletes the operation there.
        QTRY_VERIFY(destroyed);
        owner.quit();
        owner.wait();
    }

    void operationOfAnEndedThreadIsDeletedAtOnce()
    {
        QThread owner;
        owner.start();
        auto* operation = new CRecordingTransfer;
        bool destroyed = false;
        operation->destroyed = &destroyed;
        operation->moveToThread(&owner);
        owner.quit();
        owner.wait();
        {
            COpenDownloadCommand command;
            command.attachOperation(operation);
        }
        QVERIFY(destroyed);
    }
};

QTEST_GUILESS_MAIN(tst_ATransferCommand)
#include "tst_ATransferCommand.moc"
