#pragma once

// Stand-ins of the worker modules that the module supervisor drives: each
// logs every call it receives (CStandInLog, "<module>.<call>(<arguments>)")
// and reports its status through IStatusInfoProducer as a real module would.

#include <QList>
#include <QObject>
#include <QSet>

#include "CStandInPart.h"
#include "KL2Interfaces/IArchiveManagerStatusProducer.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IGuiNotificationConsumer.h"
#include "KL2Interfaces/IHistoryEventConsumer.h"
#include "KL2Interfaces/IScanJobConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "core/IApiModule.h"
#include "core/IArchiveJobGenerator.h"
#include "core/IArchiveManagerModule.h"
#include "core/IArchiverModule.h"
#include "core/IFileSystemFilterModule.h"
#include "core/IRuleEngineModule.h"
#include "core/IRuleEngineTrigger.h"
#include "core/IScanTrigger.h"
#include "core/IScannerModule.h"
#include "core/ISpaceObserverModule.h"
#include "core/ISynchronizerModule.h"
#include "core/IWatcherModule.h"

// A module that reports its status. Its answer to startUp()/shutDown() is
// "started"/"shut down" with (type, 0): at once, after replyDelayMs, or never
// (negative delay).
class CStandInModule : public QObject, public IStatusInfoProducer
{
    Q_OBJECT

public:
    CStandInModule(const QString& name, quint32 type, QObject* parent = nullptr);

    QObject* getQObject() override { return this; }
    QString name() const { return objectName(); }
    quint32 type() const { return m_Type; }
    void setReplyDelay(int milliseconds) { m_ReplyDelayMs = milliseconds; }

    // Reports as the module's own thread would, from the thread the object lives in.
    void report(const char* status, quint32 type, quint32 id);
    void reportLater(const char* status, quint32 type, quint32 id, int milliseconds);

    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer);
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer);

public slots:
    void startUp();
    void shutDown();

signals:
    void startingUp(const quint32 type, const quint32 id);
    void started(const quint32 type, const quint32 id);
    void shuttingDown(const quint32 type, const quint32 id);
    void shutDown(const quint32 type, const quint32 id);
    void ready(const quint32 type, const quint32 id);
    void busy(const quint32 type, const quint32 id);
    void abort(const quint32 type, const quint32 id);
    void overload(const quint32 type, const quint32 id);

protected:
    void log(const QString& call, const QString& arguments = QString()) const;
    // Reports per the reply delay.
    void reply(const char* status, quint32 type, quint32 id);

private:
    quint32 m_Type;
    int m_ReplyDelayMs = 0;
};

// The stand-in of a module interface that has the status reports of its own:
// they go to CStandInModule.
template <class TInterface>
class CStandInModuleOf : public CStandInModule, public TInterface
{
public:
    using CStandInModule::CStandInModule;
    QObject* getQObject() override { return this; }
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override
    {
        return CStandInModule::registerStatusInfoConsumer(consumer);
    }
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override
    {
        return CStandInModule::unregisterStatusInfoConsumer(consumer);
    }
};

// A module that spaces are switched on and off in.
template <class TInterface>
class CStandInSpaceModule : public CStandInModuleOf<TInterface>
{
public:
    using CStandInModuleOf<TInterface>::CStandInModuleOf;
    void activateSpace(quint32 spaceID) override { this->log(QStringLiteral("activateSpace"), QString::number(spaceID)); }
    void deactivateSpace(quint32 spaceID) override
    {
        this->log(QStringLiteral("deactivateSpace"), QString::number(spaceID));
    }
};

// What the archiver and the synchronizer have in common: the jobs and
// read-only marks per space, and the consumers both feed.
template <class TInterface>
class CStandInSpaceWorker : public CStandInSpaceModule<TInterface>
{
public:
    using CStandInSpaceModule<TInterface>::CStandInSpaceModule;
    void removeAllJobs(quint32 spaceID) override { this->log(QStringLiteral("removeAllJobs"), QString::number(spaceID)); }
    void addReadOnlySpace(quint32 spaceID) override
    {
        this->log(QStringLiteral("addReadOnlySpace"), QString::number(spaceID));
    }
    void removeReadOnlySpace(quint32 spaceID) override
    {
        this->log(QStringLiteral("removeReadOnlySpace"), QString::number(spaceID));
    }
    bool registerScanJobConsumer(IScanJobConsumer* consumer) override
    {
        this->log(QStringLiteral("registerScanJobConsumer"), partNameOf(consumer));
        return true;
    }
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer) override
    {
        this->log(QStringLiteral("unregisterScanJobConsumer"), partNameOf(consumer));
        return true;
    }
    bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer) override
    {
        this->log(QStringLiteral("registerHistoryEventConsumer"), partNameOf(consumer));
        return true;
    }
    bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer) override
    {
        this->log(QStringLiteral("unregisterHistoryEventConsumer"), partNameOf(consumer));
        return true;
    }
    bool registerEventConsumer(IEventConsumer* consumer) override
    {
        this->log(QStringLiteral("registerEventConsumer"), partNameOf(consumer));
        return true;
    }
    bool unregisterEventConsumer(IEventConsumer* consumer) override
    {
        this->log(QStringLiteral("unregisterEventConsumer"), partNameOf(consumer));
        return true;
    }
    bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer) override
    {
        this->log(QStringLiteral("registerGuiNotificationConsumer"), partNameOf(consumer));
        return consumer != nullptr;
    }
    bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer) override
    {
        this->log(QStringLiteral("unregisterGuiNotificationConsumer"), partNameOf(consumer));
        return consumer != nullptr;
    }
};

class CStandInScanner : public CStandInSpaceModule<IScannerModule>
{
    Q_OBJECT
public:
    CStandInScanner();
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool registerScanJobProducer(IScanJobProducer* producer) override;
    bool unregisterScanJobProducer(IScanJobProducer* producer) override;
    IScanJobConsumer* getScanJobConsumer() override;

private:
    CStandInPart* m_ScanJobs;
};

class CStandInArchiver : public CStandInSpaceWorker<IArchiverModule>
{
    Q_OBJECT
public:
    CStandInArchiver();
    bool registerDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer) override;
    bool unregisterDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer) override;
    IArchiveJobConsumer* getArchiveJobConsumer() override;

private:
    CStandInPart* m_ArchiveJobs;
};

class CStandInSynchronizer : public CStandInSpaceWorker<ISynchronizerModule>
{
    Q_OBJECT
public:
    CStandInSynchronizer();
    bool registerDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer) override;
    bool unregisterDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer) override;
    bool registerEventProducer(IEventProducer* producer) override;
    bool unregisterEventProducer(IEventProducer* producer) override;
};

class CStandInRuleEngine : public CStandInModuleOf<IRuleEngineModule>
{
    Q_OBJECT
public:
    CStandInRuleEngine();
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool registerFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer) override;
    bool unregisterFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer) override;
    IFSNotificationConsumer* getFSNotificationConsumer() override;

private:
    CStandInPart* m_Notifications;
};

class CStandInRuleEngineTrigger : public CStandInModuleOf<IRuleEngineTrigger>
{
    Q_OBJECT
public:
    explicit CStandInRuleEngineTrigger(QObject* parent);
    IFSRuleEngineJobProducer* getFSRuleEngineJobProducer() override;

public slots:
    void startTrigger();
    void stopTrigger();

private:
    CStandInPart* m_Jobs;
};

// Reports started/shut down per space (type Watcher) after startUpWatcher /
// shutDownWatcher, and for itself (type WatcherDeamon) after startUp/shutDown.
class CStandInWatcher : public CStandInModuleOf<IWatcherModule>
{
    Q_OBJECT
public:
    CStandInWatcher();
    bool addWatcher(quint32 spaceID, const QList<CWatcherSettings>& settings) override;
    bool startUpWatcher(quint32 spaceID) override;
    void shutDownWatcher(quint32 spaceID) override;
    bool removeWatcher(quint32 spaceID) override;
    bool registerFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID) override;
    bool unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID) override;

    QList<CWatcherSettings> settingsOf(quint32 spaceID) const { return m_Settings.value(spaceID); }
    bool hasWatcher(quint32 spaceID) const { return m_Settings.contains(spaceID); }
    // Spaces whose watcher reports nothing when started or shut down.
    QSet<quint32> m_SilentSpaces;

private:
    QHash<quint32, QList<CWatcherSettings>> m_Settings;
};

class CStandInArchiveManager : public CStandInModule, public IArchiveManagerModule, public IArchiveManagerStatusProducer
{
    Q_OBJECT
public:
    CStandInArchiveManager();
    QObject* getQObject() override { return this; }
    IStatusInfoProducer* getStatusInfoProducer() override { return this; }
    IArchiveManagerStatusProducer* getArchiveManagerStatusProducer() override { return this; }
    bool registerArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer) override;
    bool unregisterArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer) override;

public slots:
    void onStoppedArchiveAccess() override;

signals:
    void doStopArchiveAccess();
    void doStartArchiveAccess();
    void doAbortStopArchiveAccess();
};

class CStandInApiModule : public CStandInModule, public IApiModule
{
    Q_OBJECT
public:
    CStandInApiModule();
    QObject* getQObject() override { return this; }
    IStatusInfoProducer* getStatusInfoProducer() override { return this; }

public slots:
    void onModuleStartUp();
    void onModuleShutDown();

signals:
    void configsRefreshed(QList<quint32> peerIDs);
};

class CStandInScanTrigger : public QObject, public IScanTrigger
{
    Q_OBJECT
public:
    CStandInScanTrigger();
    QObject* getQObject() override { return this; }
    IScanJobProducer* getScanJobProducer() override;

public slots:
    void onDoSyncJob(const quint32 spaceID, const QString rootPath, const QString globalID);

private:
    CStandInPart* m_Jobs;
};

class CStandInSpaceObserver : public ISpaceObserverModule
{
public:
    bool addSpace(quint32 spaceID, const QString& rootPath) override;
    bool removeSpace(quint32 spaceID) override;
    bool registerSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer) override;
    bool unregisterSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer) override;

    bool m_AddResult = true;
    bool m_RemoveResult = true;
};

class CStandInFileSystemFilter : public IFileSystemFilterModule
{
public:
    CStandInFileSystemFilter();
    ~CStandInFileSystemFilter() override;
    bool loadSpaceFilter(quint32 spaceID, const QString& rootPath) override;
    IFSFilterInfoProducer* getFSFilterInfoProducer() override;
    CStandInPart* part() const { return m_Info; }

private:
    CStandInPart* m_Info;
};

class CStandInArchiveJobGenerator : public IArchiveJobGenerator
{
public:
    CStandInArchiveJobGenerator();
    ~CStandInArchiveJobGenerator() override;
    IArchiveJobProducer* getArchiveJobProducer() override;

private:
    CStandInPart* m_Jobs;
};

// The GUI file-event buffer and the event generator of the user interface.
class CStandInGuiBuffer : public QObject, public IGuiNotificationConsumer
{
    Q_OBJECT
public:
    CStandInGuiBuffer();
    QObject* getQObject() override { return this; }

public slots:
    void onRefreshDBPathInfo(const quint32 spaceID, const QString path) override;
    void onUpdateVersionsByPath(const quint32, const QString) override {}
    void onRefreshTrash(const quint32, const int, const quint64) override {}
    void onConflictDetected(const quint32, const QString, const QString) override {}
    void onNameCollisionDetected(const quint32, const QString, const QString) override {}
    void onEventInStarted(const quint32 eventType) override;
    void onEventInFinished(const quint32) override {}
    void onEventOutStarted(const quint32) override {}
    void onEventOutFinished(const quint32) override {}
    void onEventOutFinishedTotally(quint32 eventType);
};

// A consumer of the event signal set, as the socket API registers one.
class CStandInEventConsumer : public QObject, public IEventConsumer
{
    Q_OBJECT
public:
    explicit CStandInEventConsumer(const QString& name);
    QObject* getQObject() override { return this; }

public slots:
    void onNewEvent(AEvent* event) override;
    void onActivateSpace(const quint32 spaceID) override;
    void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) override;
    void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) override;
};
