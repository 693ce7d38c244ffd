// The supervisor stands between the core and the reader/writer: it passes the
// reader/writer's signals on as its own, its own on to the reader/writer, and
// re-emits what reaches its consumer interfaces. Events passed by pointer keep
// their holder count: the one receiver behind the supervisor releases them.

#include "core/CWatchDog.h"
#include "core/AReaderWriterMain.h"

void CWatchDog::connectRelays()
{
    using A = AReaderWriterMain;
    A* main = m_ReaderWriterMain;

    // Reader/writer signals under the same name.
    connectMember(main, &A::doTransferCounts, this, &CWatchDog::doTransferCounts);
    connectMember(main, &A::doSetTransferProgress, this, &CWatchDog::doSetTransferProgress);
    connectMember(main, &A::doRefreshDBPathInfo, this, &CWatchDog::doRefreshDBPathInfo);
    connectMember(main, &A::doReadyToJoinSpace, this, &CWatchDog::doReadyToJoinSpace);
    connectMember(main, &A::doNotAllowedToJoinSpace, this, &CWatchDog::doNotAllowedToJoinSpace);
    connectMember(main, &A::doSendTransferManagerInitialized, this, &CWatchDog::doSendTransferManagerInitialized);
    connectMember(main, &A::doActivateSpace, this, &CWatchDog::doActivateSpace);
    connectMember(main, &A::doShowInBrowser, this, &CWatchDog::doShowInBrowser);
    connectMember(main, &A::doProxyAuthenticationFailed, this, &CWatchDog::doProxyAuthenticationFailed);
    connectMember(main, &A::doTestFailed, this, &CWatchDog::doTestFailed);
    connectMember(main, &A::doServerUnsafe, this, &CWatchDog::doServerUnsafe);
    connectMember(main, &A::doServerIncompatible, this, &CWatchDog::doServerIncompatible);
    connectMember(main, &A::doStartPolling, this, &CWatchDog::doStartPolling);
    connectMember(main, &A::doSpaceDeleted, this, &CWatchDog::doSpaceDeleted);
    connectMember(main, &A::doRemoveTransferEntry, this, &CWatchDog::doRemoveTransferEntry);
    connectMember(main, &A::doCorrectRestoreID, this, &CWatchDog::doCorrectRestoreID);
    connectMember(main, &A::doGotInvitation, this, &CWatchDog::doGotInvitation);
    connectMember(main, &A::doNoNewMessagesOnRegServer, this, &CWatchDog::doNoNewMessagesOnRegServer);
    connectMember(main, &A::doGotDeclination, this, &CWatchDog::doGotDeclination);
    connectMember(main, &A::doGotSpaceOnServerDeleted, this, &CWatchDog::doGotSpaceOnServerDeleted);
    connectMember(main, &A::doEmailChangeSuccess, this, &CWatchDog::doEmailChangeSuccess);
    connectMember(main, &A::doGotFirstServerStatus, this, &CWatchDog::doGotFirstServerStatus);
    connectMember(main, &A::doVersionExpired, this, &CWatchDog::doVersionExpired);
    connectMember(main, &A::doUpdateServerData, this, &CWatchDog::doUpdateServerData);
    connectMember(main, &A::doSpaceStatusChanged, this, &CWatchDog::doSpaceStatusChanged);
    connectMember(main, &A::doPasswordIncorrect, this, &CWatchDog::doPasswordIncorrect);
    connectMember(main, &A::doUpdateAvailable, this, &CWatchDog::doUpdateAvailable);
    connectMember(main, &A::doDebugLevelChanged, this, &CWatchDog::doDebugLevelChanged);
    connectMember(main, &A::doGotUserKicked, this, &CWatchDog::doGotUserKicked);
    connectMember(main, &A::doDeviceNotFound, this, &CWatchDog::doDeviceNotFound);
    connectMember(main, &A::doAutomaticDepotFileChanged, this, &CWatchDog::doAutomaticDepotFileChanged);
    connectMember(main, &A::doAccountNotActive, this, &CWatchDog::doAccountNotActive);
    connectMember(main, &A::doTransferMessage, this, &CWatchDog::doTransferMessage);
    connectMember(main, &A::doNewBlobInProgress, this, &CWatchDog::doNewBlobInProgress);
    connectMember(main, &A::doGotDepotDataChanged, this, &CWatchDog::doGotDepotDataChanged);
    connectMember(main, &A::fatalParserError, this, &CWatchDog::doFatalParserError);
    connectMember(main, &A::doActivateDelayedSyncSpace, this, &CWatchDog::onReactiveDelaySyncSpace);
    connectMember(main, &A::doActivateDelayedSyncSpace, this, &CWatchDog::doActivateDelayedSyncSpaceGUI);

    // Supervisor signals on to the reader/writer.
    connectMember(this, &CWatchDog::doRemoveTransfersForSpace, main, &A::doRemoveTransfersForSpace);
    connectMember(this, &CWatchDog::doAbortTransfers, main, &A::doAbortTransfers);
    connectMember(this, &CWatchDog::spaceSyncActiv, main, &A::spaceSyncActiv);
    connectMember(this, &CWatchDog::doNewSpaceForPolling, main, &A::doNewSpaceForPolling);
    connectMember(this, &CWatchDog::doAddBlobForDownload, main, &A::onReDownloadBlob);
    connectMember(this, &CWatchDog::doUploadPublicVersion, main, &A::onUploadPublicVersion);
    connectMember(this, &CWatchDog::doDownloadVersionsBulk, main, &A::doDownloadVersionsBulk);
    connectMember(this, &CWatchDog::doDeletePublicVersion, main, &A::onDeletePublicVersion);
    connectMember(this, &CWatchDog::doRemoveSpaceForPolling, main, &A::doRemoveSpaceForPolling);
    connectMember(this, &CWatchDog::doInvitationPollNow, main, &A::doInvitationPollNow);

    // Events travel as pointers to a class this layer never sees whole, which
    // a connection by member would have to: these go by signature.
    connectOrThrow(main, SIGNAL(doNewEventForHistory(AEvent*)), this, SIGNAL(doNewEventForHistory(AEvent*)));
    connectOrThrow(main, SIGNAL(newUserEvent(AEvent*)), this, SIGNAL(doNewUserEvent(AEvent*)));
    connectOrThrow(this, SIGNAL(doNewEvent(AEvent*)), main, SLOT(onNewEvent(AEvent*)));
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
