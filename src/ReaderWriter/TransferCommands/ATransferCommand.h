#pragma once

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"


// One queued transfer: what to move, where its row is, and the state the
// queues select by. The running operation lives in the thread that started
// it; the command may be dropped or aborted from another thread, so both go
// through that thread's event loop.
class ATransferCommand : public QObject
{
    Q_OBJECT

public:
    enum ECommandType
    {
        eUploadBlob = 0,
        eDownload = 1,
        eDeleteBlob = 2,
        eSendMessages = 3
    };

    ATransferCommand();
    ATransferCommand(const ATransferCommand& other);
    ~ATransferCommand() override;
    ATransferCommand& operator=(const ATransferCommand&) = delete;

    // The kind: upload blob 0, download 1, delete blob 2, send messages 3.
    virtual int getCommandType() const { return -1; }
    // No operation attached yet: the command still has to be prepared.
    virtual bool isEmpty() const { return m_Operation.isNull(); }
    // Asks the attached operation to stop, in the operation's own thread.
    virtual void abort() = 0;
    // The operation starts over from the beginning.
    virtual void reset() = 0;
    // Whether the operation can report what it cannot show as progress.
    virtual bool hasOperationCapability() = 0;
    // Runs the attached operation; the caller is in the operation's thread.
    virtual void start() = 0;
    // Drops the operation, so that the next run prepares a fresh one.
    void clearOperation();

    quint32 getSpaceID() const { return m_SpaceID; }
    void setSpaceID(quint32 id) { m_SpaceID = id; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& id) { m_GlobalID = id; }
    quint64 getJobID() const { return m_JobID; }
    void setJobID(quint64 id) { m_JobID = id; }
    quint64 getTransferID() const { return m_TransferID; }
    void setTransferID(quint64 id) { m_TransferID = id; }
    bool isInTransfer() const { return m_InTransfer; }
    void setInTransfer(bool on) { m_InTransfer = on; }
    bool hasFailed() const { return m_Failed; }
    void setFailed(bool on) { m_Failed = on; }
    bool isOnHold() const { return m_OnHold; }
    void setOnHold(bool on) { m_OnHold = on; }
    int getRetries() const { return m_Retries; }
    void setRetries(int retries) { m_Retries = retries; }
    bool isCanceled() const { return m_Canceled; }
    void setCanceled(bool on) { m_Canceled = on; }
    bool isResetRetriesOnProgress() const { return m_ResetRetriesOnProgress; }
    void setResetRetriesOnProgress(bool on) { m_ResetRetriesOnProgress = on; }
    CTransferUrl2 getTransferURL() const { return m_TransferURL; }
    void setTransferURL(const CTransferUrl2& url) { m_TransferURL = url; }
    QString getSpaceGlobalID() const { return m_SpaceGlobalID; }
    void setSpaceGlobalID(const QString& id) { m_SpaceGlobalID = id; }
    quint64 getPosition() const { return m_Position; }
    void setPosition(quint64 position) { m_Position = position; }
    QString getLocalPath() const { return m_LocalPath; }
    void setLocalPath(const QString& path) { m_LocalPath = path; }
    bool isPublic() const { return m_Public; }
    void setPublic(bool on) { m_Public = on; }
    qint64 getSize() const { return m_Size; }
    void setSize(qint64 size) { m_Size = size; }

    // Startable: may be handed out by a selection of the queues.
    bool isStartable() const
    {
        return !m_Canceled && !m_InTransfer && !m_OnHold && m_Retries != 0 && !isPausing();
    }
    // After a failed attempt the command rests until its retry time (on the
    // monotonic clock of monotonicMs), so that a depot that refuses at once
    // is not asked again at once. The step counts the failures in a row and
    // decides how long the next rest is.
    static qint64 monotonicMs();
    bool isPausing() const { return m_RetryAt > 0 && m_RetryAt > monotonicMs(); }
    qint64 getRetryAt() const { return m_RetryAt; }
    void setRetryAt(qint64 at) { m_RetryAt = at; }
    int getPauseStep() const { return m_PauseStep; }
    void setPauseStep(int step) { m_PauseStep = step; }
    // True when the progress goes beyond the furthest any attempt reported:
    // only new ground counts as an attempt that got somewhere, never bytes
    // sent again after a restart.
    bool noteProgress(qint64 done)
    {
        if (done <= m_Furthest)
            return false;
        m_Furthest = done;
        return true;
    }
    // A selection hands the command out: one attempt used up.
    void useRetry()
    {
        if (m_Retries > 0)
            --m_Retries;
    }

    ITransfer* getOperation() const { return m_Operation.data(); }

protected:
    // The command owns the operation from here on; a previous one is dropped.
    void attachOperation(ITransfer* operation);
    bool hasOperation() const { return !m_Operation.isNull(); }
    // The steps every kind is made of; each kind decides their order and what
    // a missing operation means.
    void startOperation();
    void abortOperation();
    void resetOperation();

private:
    static void dropOperation(ITransfer* operation);

    quint32 m_SpaceID = 0;
    QString m_GlobalID;
    quint64 m_JobID = 0;
    quint64 m_TransferID = 0;
    bool m_InTransfer = false;
    bool m_Failed = false;
    bool m_OnHold = false;
    int m_Retries = -1;
    bool m_Canceled = false;
    bool m_ResetRetriesOnProgress = true;
    CTransferUrl2 m_TransferURL;
    QString m_SpaceGlobalID;
    quint64 m_Position = 0;
    // A new command's path is empty, not null.
    QString m_LocalPath = QStringLiteral("");
    bool m_Public = false;
    qint64 m_Size = 0;
    qint64 m_RetryAt = 0;
    int m_PauseStep = 0;
    qint64 m_Furthest = -1;
    QPointer<ITransfer> m_Operation;
};

using TTransferCommandPtr = QSharedPointer<ATransferCommand>;
