#pragma once

#include <QAtomicInt>
#include <QObject>
#include <QThread>

#include "KL2DataModules/CRightMap.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "core/IReaderWriterMain.h"

class AEvent;

// The transfer side's main object: runs in the reader/writer thread, reports
// ready when started and not running when terminated (unless told to ignore
// the termination), and carries every signal and slot the supervisor relays.
class CStandInReaderWriter : public QObject, public IReaderWriterMain, public IEventConsumer, public IEventProducer
{
    Q_OBJECT

public:
    CStandInReaderWriter();

    QObject* getQObject() override { return this; }
    int getState() const override { return m_State.loadAcquire(); }
    IEventConsumer* getEventConsumer() override { return this; }
    IEventProducer* getEventProducer() override { return this; }

    void setIgnoreTermination(bool ignore) { m_IgnoreTermination.storeRelease(ignore ? 1 : 0); }
    // Without, onStart reports nothing and the test emits doReady itself.
    void setReportReady(bool report) { m_ReportReady.storeRelease(report ? 1 : 0); }
    // The thread the last slot call ran in.
    QThread* lastSlotThread() const { return m_LastSlotThread.loadAcquire(); }

public slots:
    void onStart();
    void onTermination();
    void onNewEvent(AEvent* event) override;
    void onActivateSpace(const quint32 spaceID) override;
    void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) override;
    void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) override;
    void onUploadPublicVersion(const quint32 spaceID, const quint32 fileID, const QString globalVersionID,
                               const QString name, const QString text);
    void onDeletePublicVersion(const quint32 spaceID, const QString globalVersionID);

signals:
    void doReady();
    void doEventInStarted(const quint32 eventType);
    void doEventOutFinished(const quint32 eventType);

    // The event signal set.
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);

    void doTransferCounts(const quint32 uploads, const quint32 downloads);
    void doSetTransferProgress(QString globalID, qint64 done, qint64 total, qint64 speed);
    void doRefreshDBPathInfo(const quint32 spaceID, const QString path);
    void doReadyToJoinSpace(const quint32 spaceID, const CRightMap::ERightFlags rights, const QString text);
    void doNotAllowedToJoinSpace(const quint32 spaceID);
    void doNewEventForHistory(AEvent* event);
    void doSendTransferManagerInitialized();
    void doActivateSpace(const quint32 spaceID);
    void doShowInBrowser(QString url);
    void doProxyAuthenticationFailed();
    void doTestFailed(QString text);
    void doServerUnsafe(QString text);
    void doServerIncompatible(QString text);
    void doStartPolling(bool start);
    void doSpaceDeleted(quint32 spaceID);
    void doRemoveTransferEntry(const QString globalID);
    void doCorrectRestoreID(quint32 spaceID, quint64 restoreID);
    void doGotInvitation(const quint32 messageID, const quint32 type, const QString text);
    void doNoNewMessagesOnRegServer();
    void doGotDeclination(quint32 messageID, quint32 type, QString text);
    void doGotSpaceOnServerDeleted(quint32 messageID, quint32 type, QString text);
    void doEmailChangeSuccess(const QString email);
    void doGotFirstServerStatus(const quint32 spaceID, const quint64 trafficLimit, const quint64 trafficUsed,
                                const quint64 discLimit, const quint64 discUsed);
    void doVersionExpired(const bool expired, const QString url);
    void doUpdateServerData(const quint32 spaceID, const quint64 trafficLimit, const quint64 trafficUsed,
                            const quint64 discLimit, const quint64 discUsed);
    void doSpaceStatusChanged(const quint32 spaceID, const quint32 status);
    void doPasswordIncorrect(const bool incorrect);
    void doUpdateAvailable();
    void doDebugLevelChanged(const quint32 level);
    void doGotUserKicked(const quint32 messageID, const quint32 type, const QString text);
    void doDeviceNotFound();
    void doAutomaticDepotFileChanged(const bool changed, const QString path, const QString text);
    void doAccountNotActive(const bool notActive);
    void doTransferMessage(CTransferManager::TTransferMessage message, QString text, quint32 spaceID,
                           quint32 retry, quint32 maxRetries);
    void doNewBlobInProgress(const quint32 spaceID, const quint32 fileID, const QString globalID,
                             const QString name, const qint64 size, const quint32 direction);
    void fatalParserError(const quint32 spaceID);
    void newUserEvent(AEvent* event);
    void doActivateDelayedSyncSpace(const quint32 spaceID);
    void doGotDepotDataChanged(quint32 messageID, quint32 type, QString text);

    // Reached from the supervisor.
    void doRemoveTransfersForSpace(quint32 spaceID);
    void doAbortTransfers();
    void spaceSyncActiv(bool active, const quint32 spaceID);
    void doNewSpaceForPolling(const quint32 spaceID);
    void doDownloadVersionsBulk(const quint32 spaceID, const bool allVersions);
    void doRemoveSpaceForPolling(const quint32 spaceID);
    void doInvitationPollNow();

private:
    void logSlot(const QString& call);

    QAtomicInt m_State;
    QAtomicInt m_IgnoreTermination;
    QAtomicInt m_ReportReady;
    QAtomicPointer<QThread> m_LastSlotThread;
};
