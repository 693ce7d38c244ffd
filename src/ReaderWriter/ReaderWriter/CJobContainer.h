#pragma once

#include <QHash>
#include <QList>
#include <QRecursiveMutex>
#include <QStringList>

#include "ReaderWriter/TransferCommands/CTransferCommandsList.h"
#include "threading/CSingleton.h"

// The one store of queued transfer commands. It decides which command runs
// next; it never starts, prepares or finishes a transfer. Uploads are kept
// per space, so that one space's message packages reach its log in order
// while other spaces go on.
class CJobContainer : public CSingleton<CJobContainer>
{
    friend class CSingleton<CJobContainer>;

public:
    ~CJobContainer() override;

    void addJob(const TTransferCommandPtr& command);
    void addAborted(const TTransferCommandPtr& command);

    TTransferCommandPtr getUpload();
    TTransferCommandPtr getNextDownload();
    TTransferCommandPtr getNextDelete();

    TTransferCommandPtr getDownloadByJobID(quint64 jobID) const;
    TTransferCommandPtr getDeleteByJobID(quint64 jobID) const;
    TTransferCommandPtr getUploadByJobID(quint64 jobID) const;
    TTransferCommandPtr getUploadByGlobalID(const QString& globalID) const;

    TTransferCommandPtr takeDownloadByJobID(quint64 jobID);
    TTransferCommandPtr takeDeleteByJobID(quint64 jobID);
    TTransferCommandPtr takeUploadByJobID(quint64 jobID);
    bool takeAbortedByJobID(quint64 jobID);

    void removeByGlobalID(const QString& globalID);
    void removeTransfersForSpace(quint32 spaceID);
    void abortSpace(quint32 spaceID);
    void resumeSpace(quint32 spaceID);
    void setOnHoldForSpace(quint32 spaceID, bool hold, const QStringList& keepActive);
    void resetAll();
    void endPauses();
    // The earliest retry time of a command resting after a failure, 0 when none rests.
    qint64 nextRetryAt() const;
    void clearAll();

    quint64 getDownloadCount() const;
    quint64 getBlobUploadCount() const;
    quint64 getMessageUploadCount() const;
    quint64 getWebDAVMessageUploadCount() const;
    quint64 getJobCount() const;

    void getDownloadGlobalIDsForSpace(quint32 spaceID, QStringList& out) const;
    void getUploadGlobalIDsForSpace(quint32 spaceID, QStringList& out) const;

private:
    CJobContainer() = default;

    CTransferCommandsList& uploadList(quint32 spaceID);
    // Running commands taken out of their list wait for their end here.
    void parkAborted(const QList<TTransferCommandPtr>& aborted);
    quint64 countUploadsOfType(int type) const;

    CTransferCommandsList m_DownloadList;
    QHash<quint32, CTransferCommandsList> m_UploadLists;
    CTransferCommandsList m_DeleteList;
    CTransferCommandsList m_AbortedList;
    mutable QRecursiveMutex m_Mutex;
    QList<quint32> m_StoppedSpaces;
};
