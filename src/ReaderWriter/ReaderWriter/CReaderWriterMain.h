#pragma once

#include <QAtomicInt>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "core/AReaderWriterMain.h"

class CDBEventInEntry;
class CDBSpaceModelAPI;
class CDownLoadMessageListener;
class CDownLoadMessageThread;
class CEventListenerThread;
class CLocalEventListener;
class CJobManager;
class CJobManagerThread;
class CTransferListThread;
class CTransferManager;
class CTransferCommandDeleteBlob;
class CTransferCommandUploadBlob;

// The transfer side as the supervisor sees it: it starts the transfer
// manager, the job manager, the download listener and the message builder in
// their own threads,
// relays their signals, and stops them in order. Stored work stays in the
// database queues, so a stop at any point loses nothing.
class CReaderWriterMain : public AReaderWriterMain, public IEventConsumer, public IEventProducer
{
    Q_OBJECT

public:
    // How long a shut-down waits for one worker to finish its own
    // termination before its thread is ended anyway.
    static constexpr int kTerminationWaitMs = 10000;

    CReaderWriterMain();
    ~CReaderWriterMain() override;

    int getState() const override { return m_State.loadAcquire(); }
    IEventConsumer* getEventConsumer() override { return this; }
    IEventProducer* getEventProducer() override { return this; }
    QObject* getQObject() override { return this; }

    // The number of workers this build runs; ready once all have started.
    static int componentCount();

    // This thread's own database object, made on first use.
    CDBSpaceModelAPI* getSpaceModelAPI();

public slots:
    void onStart() override;
    void onTermination() override;
    void onNewEvent(AEvent* event) override;
    void onActivateSpace(const quint32 spaceID) override;
    void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) override;
    void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) override;
    void onUploadPublicVersion(const quint32 spaceID, const quint32 fileID, const QString globalVersionID,
                               const QString name, const QString text) override;
    void onDeletePublicVersion(const quint32 spaceID, const QString globalVersionID) override;

    void onLoadedNewEvent(AEvent* event);
    void onNewEventForHistory(AEvent* event);
    void onReadyToJoinSpace(quint32 spaceID, CRightMap::ERightFlags rights, QString text);
    void onProcceedOldEventIns(quint32 spaceID);
    void onRetryExchanges();
    void onDownloadBlob(quint32 spaceID, quint32 versionID);
    void onListHandlerStarted();
    void onListHandlerEnded();
    void onJobManagerStarted();
    void onJobManagerEnded();
    void onDownLoadListenerStarted();
    void onDownLoadListenerEnded();
    void onMessageBuilderStarted();
    void onMessageBuilderEnded();

signals:
    // The event signal set towards the synchronizer.
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);

    void RWEnded();
    void doTermination();
    void doNewJobs();
    void doRestart(quint32 spaceID);
    void doReInit();
    void doNewTransferCount(qint16 kind, bool add, quint64 jobID);
    void doDownLoadBlob(quint32 spaceID, QString globalID, QString fileName, qint64 size);
    void doDownLoadMessage(quint32 spaceID, QString globalID, QString fileName);
    void doDeleteFileFin(quint32 spaceID, QString globalID);
    void doNewBlobForUpload(QSharedPointer<CTransferCommandUploadBlob> command);
    void doDeletePublicVersion(QSharedPointer<CTransferCommandDeleteBlob> command);
    void initExcludeList();
    void internalEvent(AEvent* event);
    // The job manager's start-up load reports waiting message files at once,
    // before the download listener exists: they pass through here, queued,
    // and reach it once the start-up is done.
    void doJobsNewMessageFile(quint32 id, quint32 spaceID, QString file, bool joined);
    void doJobsMessageFileUploaded(quint32 id, quint32 spaceID, QString file);

private:
    void initTransferListHandler();
    void initJobManager();
    void initDownLoadListener();
    void deleteDownLoadListener();
    void initMessageBuilder();
    void deleteMessageBuilder();
    void deleteTransferListHandler();
    void deleteJobManager();
    void addInitializedComponent(const QString& name);
    void removeInitializedComponent(const QString& name);
    // Emits a copy that every receiver releases once, and drops our hold.
    void emitHeld(void (CReaderWriterMain::*signal)(AEvent*), const char* signature, AEvent* event);

    // ---- stored incoming events ----
    // The event of a stored row with its ids set, or null: a row whose bytes
    // name no event is deleted, one whose stream is damaged is set aside.
    AEvent* decodeStored(const CDBEventInEntry& row);
    // Passes the rows' events on, in row order.
    void resendStored(const QList<CDBEventInEntry>& rows);
    void retrySkippedOrDelayed(quint32 status);
    void retryBlobExchanges();
    // A put-off blob exchange becomes a stored download-finished event; the
    // old row goes only once its replacement is stored.
    void replaceBlobExchange(AEvent* event, const CDBEventInEntry& row);

    QMutex m_StartStopMutex;
    QMutex m_ComponentMutex;
    QSet<QString> m_Components;
    QAtomicInt m_State{0};
    CDBSpaceModelAPI* m_SpaceModelAPI = nullptr;
    CTransferListThread* m_TransferListThread = nullptr;
    CTransferManager* m_TransferListImpl = nullptr;
    CJobManagerThread* m_JobManagerThread = nullptr;
    CJobManager* m_JobManagerImpl = nullptr;
    CDownLoadMessageThread* m_DownloadMsgListenerThread = nullptr;
    CDownLoadMessageListener* m_DownloadMsgListenerImpl = nullptr;
    CEventListenerThread* m_MessageBuilderThread = nullptr;
    CLocalEventListener* m_MessageBuilderImpl = nullptr;
};
