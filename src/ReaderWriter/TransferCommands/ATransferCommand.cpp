#include "ReaderWriter/TransferCommands/ATransferCommand.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include "ReaderWriter/HostServerCom/ITransfer.h"

ATransferCommand::ATransferCommand() = default;

ATransferCommand::ATransferCommand(const ATransferCommand& other)
    : QObject(nullptr),
      m_SpaceID(other.m_SpaceID),
      m_GlobalID(other.m_GlobalID),
      m_JobID(other.m_JobID),
      m_TransferID(other.m_TransferID),
      m_InTransfer(other.m_InTransfer),
      m_Failed(other.m_Failed),
      m_OnHold(other.m_OnHold),
      m_Retries(other.m_Retries),
      m_Canceled(other.m_Canceled),
      m_ResetRetriesOnProgress(other.m_ResetRetriesOnProgress),
      m_TransferURL(other.m_TransferURL),
      m_SpaceGlobalID(other.m_SpaceGlobalID),
      m_Position(other.m_Position),
      m_LocalPath(other.m_LocalPath),
      m_Public(other.m_Public),
      m_Size(other.m_Size),
      m_RetryAt(other.m_RetryAt),
      m_PauseStep(other.m_PauseStep),
      m_Furthest(other.m_Furthest)
{
}

qint64 ATransferCommand::monotonicMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

ATransferCommand::~ATransferCommand()
{
    dropOperation(m_Operation.data());
}

void ATransferCommand::abortOperation()
{
    QPointer<ITransfer> operation = m_Operation;
    if (!operation)
        return;
    // Network replies may only be touched by their own thread.
    if (operation->thread() == QThread::currentThread()) {
        operation->abort();
        return;
    }
    QMetaObject::invokeMethod(
        operation.data(),
        [operation]() {
            if (operation)
                operation->abort();
        },
        Qt::QueuedConnection);
}

void ATransferCommand::startOperation()
{
    if (m_Operation)
        m_Operation->processObject();
}

void ATransferCommand::resetOperation()
{
    if (m_Operation)
        m_Operation->reset();
}

void ATransferCommand::clearOperation()
{
    dropOperation(m_Operation.data());
    m_Operation.clear();
}

void ATransferCommand::attachOperation(ITransfer* operation)
{
    if (m_Operation.data() == operation)
        return;
    dropOperation(m_Operation.data());
    m_Operation = operation;
}

void ATransferCommand::dropOperation(ITransfer* operation)
{
    if (!operation)
        return;
    // A thread that has ended no longer runs deferred deletes.
    QThread* owner = operation->thread();
    if (!owner || owner->isFinished()) {
        delete operation;
        return;
    }
    operation->deleteLater();
}
