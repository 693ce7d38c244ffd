#include <QtTest>

#include <QThread>

#include "ReaderWriter/HostServerCom/ITransfer.h"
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
    ~CRecordingTransfer() override
    {
        if (destroyed)
            *destroyed = true;
    }
    void processObject() override {}
    void abort() override { abortedIn = QThread::currentThread(); }
    void reset() override {}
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
        QVERIFY(command.getRenewsRetries());
        QVERIFY(!command.isInTransfer() && !command.hasFailed() && !command.isOnHold() && !command.isCanceled());
        QVERIFY(command.isStartable());
    }

    void copyKeepsStateButNoOperation()
    {
        COpenUploadCommand original;
        original.setSpaceID(4);
        original.setGlobalID(QStringLiteral("ab_1"));
        original.setJobID(17);
        original.setRetries(2);
        original.setPublic(true);
        original.setBlobFileName(QStringLiteral("ab_1"));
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
        CTransferCommandSendMessages package;
        package.setEventCount(5);
        package.insertBlob(QStringLiteral("/archiv/AB/G1/AB_1M"), true);
        const CTransferCommandSendMessages copy(package);
        QCOMPARE(copy.getEventCount(), 5u);
        QVERIFY(copy.getBlobs().isEmpty());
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
