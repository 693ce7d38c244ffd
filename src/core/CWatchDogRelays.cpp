// The supervisor stands between the core and the reader/writer: it passes the
// reader/writer's signals on as its own, its own on to the reader/writer, and
// re-emits what reaches its consumer interfaces. Events passed by pointer keep
// their holder count: the one receiver behind the supervisor releases them.

#include "core/CWatchDog.h"
#include "core/IReaderWriterMain.h"

void CWatchDog::connectRelays()
{
    QObject* main = m_ReaderWriterMain->getQObject();

    // Reader/writer signals under the same name.
    const char* const sameName[] = {
        SIGNAL(doTransferCounts(const quint32, const quint32)),
        SIGNAL(doSetTransferProgress(QString, qint64, qint64, qint64)),
        SIGNAL(doRefreshDBPathInfo(const quint32, const QString)),
        SIGNAL(doReadyToJoinSpace(const quint32, const CRightMap::ERightFlags, const QString)),
        SIGNAL(doNotAllowedToJoinSpace(const quint32)),
        SIGNAL(doNewEventForHistory(AEvent*)),
        SIGNAL(doSendTransferManagerInitialized()),
        SIGNAL(doActivateSpace(const quint32)),
        SIGNAL(doShowInBrowser(QString)),
        SIGNAL(doProxyAuthenticationFailed()),
        SIGNAL(doTestFailed(QString)),
        SIGNAL(doServerUnsafe(QString)),
        SIGNAL(doServerIncompatible(QString)),
        SIGNAL(doStartPolling(bool)),
        SIGNAL(doSpaceDeleted(quint32)),
        SIGNAL(doRemoveTransferEntry(const QString)),
        SIGNAL(doCorrectRestoreID(quint32, quint64)),
        SIGNAL(doGotInvitation(const quint32, const quint32, const QString)),
        SIGNAL(doNoNewMessagesOnRegServer()),
        SIGNAL(doGotDeclination(quint32, quint32, QString)),
        SIGNAL(doGotSpaceOnServerDeleted(quint32, quint32, QString)),
        SIGNAL(doEmailChangeSuccess(const QString)),
        SIGNAL(doGotFirstServerStatus(const quint32, const quint64, const quint64, const quint64, const quint64)),
        SIGNAL(doVersionExpired(const bool, const QString)),
        SIGNAL(doUpdateServerData(const quint32, const quint64, const quint64, const quint64, const quint64)),
        SIGNAL(doSpaceStatusChanged(const quint32, const quint32)),
        SIGNAL(doPasswordIncorrect(const bool)),
        SIGNAL(doUpdateAvailable()),
        SIGNAL(doDebugLevelChanged(const quint32)),
        SIGNAL(doGotUserKicked(const quint32, const quint32, const QString)),
        SIGNAL(doDeviceNotFound()),
        SIGNAL(doAutomaticDepotFileChanged(const bool, const QString, const QString)),
        SIGNAL(doAccountNotActive(const bool)),
    };
    for (const char* signal : sameName)
        connectOrThrow(main, signal, this, signal);

    connectOrThrow(main, SIGNAL(doTransferMessage(CTransferManager::TTransferMessage, QString, quint32, quint32, quint32)),
                   this, SIGNAL(doTransferMessage(CTransferManager::TTransferMessage,QString,quint32,quint32,quint32)));
    connectOrThrow(main,
                   SIGNAL(doNewBlobInProgress(const quint32, const quint32, const QString, const QString, const qint64,
                                              const quint32)),
                   this,
                   SIGNAL(doNewBlobInProgress(const quint32, const quint32, const QString, const QString,const qint64,
                                              const quint32)));
    connectOrThrow(main, SIGNAL(fatalParserError(const quint32)), this, SIGNAL(doFatalParserError(const quint32)));
    connectOrThrow(main, SIGNAL(newUserEvent(AEvent*)), this, SIGNAL(doNewUserEvent(AEvent*)));
    connectOrThrow(main, SIGNAL(doActivateDelayedSyncSpace(const quint32)), this,
                   SLOT(onReactiveDelaySyncSpace(const quint32)));
    connectOrThrow(main, SIGNAL(doActivateDelayedSyncSpace(const quint32)), this,
                   SIGNAL(doActivateDelayedSyncSpaceGUI(const quint32)));
    connectOrThrow(main, SIGNAL(doGotDepotDataChanged(quint32, quint32, QString)), this,
                   SIGNAL(doGotDepotDataChanged(const quint32, const quint32, const QString)));

    // Supervisor signals on to the reader/writer.
    connectOrThrow(this, SIGNAL(doNewEvent(AEvent*)), main, SLOT(onNewEvent(AEvent*)));
    connectOrThrow(this, SIGNAL(doRemoveTransfersForSpace(quint32)), main, SIGNAL(doRemoveTransfersForSpace(quint32)));
    connectOrThrow(this, SIGNAL(doAbortTransfers()), main, SIGNAL(doAbortTransfers()));
    connectOrThrow(this, SIGNAL(spaceSyncActiv(bool, const quint32)), main, SIGNAL(spaceSyncActiv(bool, const quint32)));
    connectOrThrow(this, SIGNAL(doNewSpaceForPolling(const quint32)), main,
                   SIGNAL(doNewSpaceForPolling(const quint32)));
    connectOrThrow(this, SIGNAL(doAddBlobForDownload(quint32, QString, QString)), main,
                   SLOT(onReDownloadBlob(quint32, QString, QString)));
    connectOrThrow(this,
                   SIGNAL(doUploadPublicVersion(const quint32, const quint32, const QString, const QString,
                                                const QString)),
                   main,
                   SLOT(onUploadPublicVersion(const quint32, const quint32, const QString, const QString,
                                              const QString)));
    connectOrThrow(this, SIGNAL(doDownloadVersionsBulk(const quint32, const bool)), main,
                   SIGNAL(doDownloadVersionsBulk(const quint32, const bool)));
    connectOrThrow(this, SIGNAL(doDeletePublicVersion(const quint32, const QString)), main,
                   SLOT(onDeletePublicVersion(const quint32, const QString)));
    connectOrThrow(this, SIGNAL(doRemoveSpaceForPolling(const quint32)), main,
                   SIGNAL(doRemoveSpaceForPolling(const quint32)));
    connectOrThrow(this, SIGNAL(doInvitationPollNow()), main, SIGNAL(doInvitationPollNow()));
}

void CWatchDog::onPathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type)
{
    emit pathFiltered(spaceID, path, name, type);
}

void CWatchDog::onPathInvalid(const quint32 spaceID, const QString path, const QString name)
{
    emit pathInvalid(spaceID, path, name);
}

void CWatchDog::onNewHistoryEvent(AEvent* event)
{
    emit doNewHistoryEvent(event);
}

void CWatchDog::onFileDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID)
{
    emit doFileDelayed(spaceID, path, name, fileID);
}

void CWatchDog::onFileUnDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID)
{
    emit doFileUnDelayed(spaceID, path, name, fileID);
}

void CWatchDog::onFileEventDelayed(const quint32 spaceID, const quint32 /*eventID*/, const quint8 eventType,
                                   const QString path, const QString name, const CBlobConverter::TConvertError error)
{
    emit doFileEventDelayed(spaceID, eventType, path, name, error);
}

void CWatchDog::onBlobExchangeDelayed(const quint32 spaceID, const quint32 /*eventID*/, const quint8 eventType,
                                      const QString path, const QString name,
                                      const CBlobConverter::TConvertError error)
{
    emit doBlobExchangeDelayed(spaceID, eventType, path, name, error);
}

void CWatchDog::onFileEventSkipped(const quint32 spaceID, const quint32 /*eventID*/, const quint8 /*eventType*/,
                                   const QString path, const QString name, const CBlobConverter::TConvertError error)
{
    emit doFileEventSkipped(spaceID, path, name, error);
}
