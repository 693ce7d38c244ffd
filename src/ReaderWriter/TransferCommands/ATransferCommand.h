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

    virtual int getCommandType() const = 0;
    // Asks the attached operation to stop, in the operation's own thread.
    virtual void abort();
    // Runs the attached operation; the caller is in the operation's thread.
    void start();
    // The operation starts over from the beginning.
    void reset();
    // Drops the operation, so that the next run prepares a fresh one.
    void clearOperation();
    // No operation attached yet: the command still has to be prepared.
    bool isEmpty() const { return m_Operation.isNull(); }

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
    bool getRenewsRetries() const { return m_RenewsRetries; }
    void setRenewsRetries(bool on) { m_RenewsRetries = on; }
    CTransferUrl2 getTransferURL() const { return m_TransferURL; }
    void setTransferURL(const CTransferUrl2& url) { m_TransferURL = url; }
    QString getSpaceGlobalID() const { return m_SpaceGlobalID; }
    void setSpaceGlobalID(const QString& id) { m_SpaceGlobalID = id; }
    quint64 getUploadPosition() const { return m_UploadPosition; }
    void setUploadPosition(quint64 position) { m_UploadPosition = position; }
    QString getLocalPath() const { return m_LocalPath; }
    void setLocalPath(const QString& path) { m_LocalPath = path; }
    bool isPublic() const { return m_Public; }
    void setPublic(bool on) { m_Public = on; }
    qint64 getSize() const { return m_Size; }
    void setSize(qint64 size) { m_Size = size; }

    // Startable: may be handed out by a selection of the queues.
    bool isStartable() const { return !m_Canceled && !m_InTransfer && !m_OnHold && m_Retries != 0; }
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
    bool m_RenewsRetries = true;
    CTransferUrl2 m_TransferURL;
    QString m_SpaceGlobalID;
    quint64 m_UploadPosition = 0;
    QString m_LocalPath;
    bool m_Public = false;
    qint64 m_Size = 0;
    QPointer<ITransfer> m_Operation;
};

using TTransferCommandPtr = QSharedPointer<ATransferCommand>;
