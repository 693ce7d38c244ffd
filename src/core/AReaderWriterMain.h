#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include "KL2DataModules/CRightMap.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"

class AEvent;
class IEventConsumer;
class IEventProducer;

// The main object of the transfer side as the module supervisor drives it. It
// runs in the reader/writer thread: onStart() when the thread runs, doReady()
// once all its components run, onTermination() at the end. Its signals and
// slots are declared here once, so that every main object carries the same
// set and the supervisor connects them by member, checked when it compiles.
class AReaderWriterMain : public QObject
{
    Q_OBJECT

public:
    ~AReaderWriterMain() override = default;

    // 2 while running.
    virtual int getState() const = 0;
    virtual IEventConsumer* getEventConsumer() = 0;
    virtual IEventProducer* getEventProducer() = 0;

public slots:
    virtual void onStart() = 0;
    virtual void onTermination() = 0;
    virtual void onNewEvent(AEvent* event) = 0;
    virtual void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) = 0;
    virtual void onUploadPublicVersion(const quint32 spaceID, const quint32 fileID, const QString globalVersionID,
                                       const QString name, const QString text) = 0;
    virtual void onDeletePublicVersion(const quint32 spaceID, const QString globalVersionID) = 0;

signals:
    void doReady();
    void doEventInStarted(const quint32 eventType);
    void doEventOutFinished(const quint32 eventType);

    // Passed on by the supervisor.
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

    // Emitted by the supervisor on the main object's behalf, for its components.
    void doRemoveTransfersForSpace(quint32 spaceID);
    void doAbortTransfers();
    void spaceSyncActiv(bool active, const quint32 spaceID);
    void doNewSpaceForPolling(const quint32 spaceID);
    void doDownloadVersionsBulk(const quint32 spaceID, const bool allVersions);
    void doRemoveSpaceForPolling(const quint32 spaceID);
    void doInvitationPollNow();

protected:
    AReaderWriterMain() = default;
};
