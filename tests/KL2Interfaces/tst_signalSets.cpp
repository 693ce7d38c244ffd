// Every signal set, attached across two threads: each signal reaches its slot
// once, queued, with its arguments intact; detaching removes the connections.

#include <QtTest>

#include "IniFile/CBlobConverter.h"
#include "KL2Interfaces/IArchiveCacheProgressInfoProducer.h"
#include "KL2Interfaces/IArchiveCacheProgressInfoConsumer.h"
#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IArchiveJobConsumer.h"
#include "KL2Interfaces/IDelayedFileEventInfoProducer.h"
#include "KL2Interfaces/IDelayedFileEventInfoConsumer.h"
#include "KL2Interfaces/IDelayedFileInfoProducer.h"
#include "KL2Interfaces/IDelayedFileInfoConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IFSFilterInfoProducer.h"
#include "KL2Interfaces/IFSFilterInfoConsumer.h"
#include "KL2Interfaces/IFSNotificationProducer.h"
#include "KL2Interfaces/IFSNotificationConsumer.h"
#include "KL2Interfaces/IFSRuleEngineJobProducer.h"
#include "KL2Interfaces/IFSRuleEngineJobConsumer.h"
#include "KL2Interfaces/IGuiNotificationProducer.h"
#include "KL2Interfaces/IGuiNotificationConsumer.h"
#include "KL2Interfaces/IHistoryEventProducer.h"
#include "KL2Interfaces/IHistoryEventConsumer.h"
#include "KL2Interfaces/IScanJobProducer.h"
#include "KL2Interfaces/IScanJobConsumer.h"
#include "KL2Interfaces/ISpaceObserverNotificationProducer.h"
#include "KL2Interfaces/ISpaceObserverNotificationConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "KL2Interfaces/IStatusInfoConsumer.h"

class AEvent;
class CArchiveJob;
class CFSNotification;
class CFSRuleEngineJob;
class CFileSystemScanJob;

namespace
{
QString fmt(quint32 v) { return QString::number(v); }
QString fmt(qint64 v) { return QString::number(v); }
QString fmt(quint64 v) { return QString::number(v); }
QString fmt(int v) { return QString::number(v); }
QString fmt(quint8 v) { return QString::number(v); }
QString fmt(const QString& v) { return v; }
QString fmt(CBlobConverter::TConvertError v) { return QString::number(int(v)); }
QString fmt(const void* v) { return QStringLiteral("0x%1").arg(quintptr(v), 0, 16); }

// Records each slot call with its arguments and the thread it ran in.
class CRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList calls() const { QMutexLocker lock(&m_Mutex); return m_Calls; }
    QSet<QThread*> threads() const { QMutexLocker lock(&m_Mutex); return m_Threads; }
    void clear() { QMutexLocker lock(&m_Mutex); m_Calls.clear(); m_Threads.clear(); }
protected:
    void record(const QString& slot, const QStringList& arguments)
    {
        QMutexLocker lock(&m_Mutex);
        m_Calls << slot + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
        m_Threads << QThread::currentThread();
    }
private:
    mutable QMutex m_Mutex;
    QStringList m_Calls;
    QSet<QThread*> m_Threads;
};

// Runs an object in a thread of its own for the length of a test.
class CWorker
{
public:
    explicit CWorker(QObject* object) : m_Object(object)
    {
        object->moveToThread(&m_Thread);
        m_Thread.start();
    }
    ~CWorker()
    {
        m_Thread.quit();
        m_Thread.wait();
    }
    QThread* thread() { return &m_Thread; }
private:
    QObject* m_Object;
    QThread m_Thread;
};

class TArchiveCacheProgressInfoProducer : public QObject, public IArchiveCacheProgressInfoProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void archiveProcessingStarted();
    void archiveProcessingFinished();
    void checkArchiveStarted();
    void checkArchiveFinished();
    void cleanUpFragmentsStarted();
    void cleanUpFragmentsFinished();
    void checkArchiveProgress(quint32 total, quint32 actual, qint64 bytes);
    void cleanUpArchiveCacheStarted(qint64 archiveSize);
    void cleanUpArchiveCacheFinished(qint64 archiveSize);
    void cleanUpArchiveCacheProgress(quint32 total, quint32 actual, qint64 bytes);
    void scanArchiveStarted(quint32 type);
    void scanArchiveFinished(quint32 type);
    void moveArchiveStarted(quint32 type, qint64 size);
    void moveArchiveFinished(quint32 type, qint64 size);
    void moveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes);
    void safeMoveArchiveStarted(quint32 type, qint64 size);
    void safeMoveArchiveFinished(quint32 type, qint64 size);
    void safeMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes);
    void exportArchiveStarted(quint32 type, qint64 size);
    void exportArchiveFinished(quint32 type, qint64 size);
    void exportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes);
    void importArchiveStarted(quint32 type, qint64 size);
    void importArchiveFinished(quint32 type, qint64 size);
    void importArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes);
    void deleteArchiveStarted(quint32 type, qint64 size);
    void deleteArchiveFinished(quint32 type, qint64 size);
    void deleteArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes);
};

class TArchiveCacheProgressInfoConsumer : public CRecorder, public IArchiveCacheProgressInfoConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onArchiveProcessingStarted() override { record(QStringLiteral("onArchiveProcessingStarted"), {}); }
    void onArchiveProcessingFinished() override { record(QStringLiteral("onArchiveProcessingFinished"), {}); }
    void onCheckArchiveStarted() override { record(QStringLiteral("onCheckArchiveStarted"), {}); }
    void onCheckArchiveFinished() override { record(QStringLiteral("onCheckArchiveFinished"), {}); }
    void onCleanUpFragmentsStarted() override { record(QStringLiteral("onCleanUpFragmentsStarted"), {}); }
    void onCleanUpFragmentsFinished() override { record(QStringLiteral("onCleanUpFragmentsFinished"), {}); }
    void onCheckArchiveProgress(quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onCheckArchiveProgress"), {fmt(total), fmt(actual), fmt(bytes)}); }
    void onCleanUpArchiveCacheStarted(qint64 archiveSize) override { record(QStringLiteral("onCleanUpArchiveCacheStarted"), {fmt(archiveSize)}); }
    void onCleanUpArchiveCacheFinished(qint64 archiveSize) override { record(QStringLiteral("onCleanUpArchiveCacheFinished"), {fmt(archiveSize)}); }
    void onCleanUpArchiveCacheProgress(quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onCleanUpArchiveCacheProgress"), {fmt(total), fmt(actual), fmt(bytes)}); }
    void onScanArchiveStarted(quint32 type) override { record(QStringLiteral("onScanArchiveStarted"), {fmt(type)}); }
    void onScanArchiveFinished(quint32 type) override { record(QStringLiteral("onScanArchiveFinished"), {fmt(type)}); }
    void onMoveArchiveStarted(quint32 type, qint64 size) override { record(QStringLiteral("onMoveArchiveStarted"), {fmt(type), fmt(size)}); }
    void onMoveArchiveFinished(quint32 type, qint64 size) override { record(QStringLiteral("onMoveArchiveFinished"), {fmt(type), fmt(size)}); }
    void onMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onMoveArchiveProgress"), {fmt(type), fmt(total), fmt(actual), fmt(bytes)}); }
    void onSafeMoveArchiveStarted(quint32 type, qint64 size) override { record(QStringLiteral("onSafeMoveArchiveStarted"), {fmt(type), fmt(size)}); }
    void onSafeMoveArchiveFinished(quint32 type, qint64 size) override { record(QStringLiteral("onSafeMoveArchiveFinished"), {fmt(type), fmt(size)}); }
    void onSafeMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onSafeMoveArchiveProgress"), {fmt(type), fmt(total), fmt(actual), fmt(bytes)}); }
    void onExportArchiveStarted(quint32 type, qint64 size) override { record(QStringLiteral("onExportArchiveStarted"), {fmt(type), fmt(size)}); }
    void onExportArchiveFinished(quint32 type, qint64 size) override { record(QStringLiteral("onExportArchiveFinished"), {fmt(type), fmt(size)}); }
    void onExportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onExportArchiveProgress"), {fmt(type), fmt(total), fmt(actual), fmt(bytes)}); }
    void onImportArchiveStarted(quint32 type, qint64 size) override { record(QStringLiteral("onImportArchiveStarted"), {fmt(type), fmt(size)}); }
    void onImportArchiveFinished(quint32 type, qint64 size) override { record(QStringLiteral("onImportArchiveFinished"), {fmt(type), fmt(size)}); }
    void onImportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onImportArchiveProgress"), {fmt(type), fmt(total), fmt(actual), fmt(bytes)}); }
    void onDeleteArchiveStarted(quint32 type, qint64 size) override { record(QStringLiteral("onDeleteArchiveStarted"), {fmt(type), fmt(size)}); }
    void onDeleteArchiveFinished(quint32 type, qint64 size) override { record(QStringLiteral("onDeleteArchiveFinished"), {fmt(type), fmt(size)}); }
    void onDeleteArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override { record(QStringLiteral("onDeleteArchiveProgress"), {fmt(type), fmt(total), fmt(actual), fmt(bytes)}); }
};

class TArchiveJobProducer : public QObject, public IArchiveJobProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void newArchiveJob(CArchiveJob* job);
};

class TArchiveJobConsumer : public CRecorder, public IArchiveJobConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onNewArchiveJob(CArchiveJob* job) override { record(QStringLiteral("onNewArchiveJob"), {fmt(job)}); }
};

class TDelayedFileEventInfoProducer : public QObject, public IDelayedFileEventInfoProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void fileEventDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error);
    void blobExchangeDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error);
    void fileEventSkipped(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error);
};

class TDelayedFileEventInfoConsumer : public CRecorder, public IDelayedFileEventInfoConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onFileEventDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error) override { record(QStringLiteral("onFileEventDelayed"), {fmt(spaceID), fmt(eventID), fmt(eventType), fmt(path), fmt(name), fmt(error)}); }
    void onBlobExchangeDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error) override { record(QStringLiteral("onBlobExchangeDelayed"), {fmt(spaceID), fmt(eventID), fmt(eventType), fmt(path), fmt(name), fmt(error)}); }
    void onFileEventSkipped(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error) override { record(QStringLiteral("onFileEventSkipped"), {fmt(spaceID), fmt(eventID), fmt(eventType), fmt(path), fmt(name), fmt(error)}); }
};

class TDelayedFileInfoProducer : public QObject, public IDelayedFileInfoProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void fileDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID);
    void fileUnDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID);
};

class TDelayedFileInfoConsumer : public CRecorder, public IDelayedFileInfoConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onFileDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID) override { record(QStringLiteral("onFileDelayed"), {fmt(spaceID), fmt(path), fmt(name), fmt(fileID)}); }
    void onFileUnDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID) override { record(QStringLiteral("onFileUnDelayed"), {fmt(spaceID), fmt(path), fmt(name), fmt(fileID)}); }
};

class TEventProducer : public QObject, public IEventProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);
};

class TEventConsumer : public CRecorder, public IEventConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onActivateSpace(const quint32 spaceID) override { record(QStringLiteral("onActivateSpace"), {fmt(spaceID)}); }
    void onNewEvent(AEvent* event) override { record(QStringLiteral("onNewEvent"), {fmt(event)}); }
    void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) override { record(QStringLiteral("onDeleteFileFinally"), {fmt(spaceID), fmt(globalVersionID)}); }
    void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) override { record(QStringLiteral("onReDownloadBlob"), {fmt(spaceID), fmt(globalVersionID), fmt(fileName)}); }
};

class TFSFilterInfoProducer : public QObject, public IFSFilterInfoProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void pathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type);
    void pathInvalid(const quint32 spaceID, const QString path, const QString name);
};

class TFSFilterInfoConsumer : public CRecorder, public IFSFilterInfoConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onPathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type) override { record(QStringLiteral("onPathFiltered"), {fmt(spaceID), fmt(path), fmt(name), fmt(type)}); }
    void onPathInvalid(const quint32 spaceID, const QString path, const QString name) override { record(QStringLiteral("onPathInvalid"), {fmt(spaceID), fmt(path), fmt(name)}); }
};

class TFSNotificationProducer : public QObject, public IFSNotificationProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void newFSNotification(CFSNotification* notification);
};

class TFSNotificationConsumer : public CRecorder, public IFSNotificationConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onNewFSNotification(CFSNotification* notification) override { record(QStringLiteral("onNewFSNotification"), {fmt(notification)}); }
};

class TFSRuleEngineJobProducer : public QObject, public IFSRuleEngineJobProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void newFSRuleEngineJob(CFSRuleEngineJob* job);
};

class TFSRuleEngineJobConsumer : public CRecorder, public IFSRuleEngineJobConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onNewFSRuleEngineJob(CFSRuleEngineJob* job) override { record(QStringLiteral("onNewFSRuleEngineJob"), {fmt(job)}); }
};

class TGuiNotificationProducer : public QObject, public IGuiNotificationProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void refreshDBPathInfo(const quint32 spaceID, const QString path);
    void doUpdateVersionsByPath(const quint32 spaceID, const QString path);
    void refreshTrash(const quint32 spaceID, const int trashedFiles, const quint64 trashedFileSize);
    void conflictDetected(const quint32 spaceID, const QString path, const QString name);
    void nameCollisionDetected(const quint32 spaceID, const QString path, const QString name);
    void eventInStarted(const quint32 eventType);
    void eventInFinished(const quint32 eventType);
    void eventOutStarted(const quint32 eventType);
    void eventOutFinished(const quint32 eventType);
};

class TGuiNotificationConsumer : public CRecorder, public IGuiNotificationConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onRefreshDBPathInfo(const quint32 spaceID, const QString path) override { record(QStringLiteral("onRefreshDBPathInfo"), {fmt(spaceID), fmt(path)}); }
    void onUpdateVersionsByPath(const quint32 spaceID, const QString path) override { record(QStringLiteral("onUpdateVersionsByPath"), {fmt(spaceID), fmt(path)}); }
    void onRefreshTrash(const quint32 spaceID, const int trashedFiles, const quint64 trashedFileSize) override { record(QStringLiteral("onRefreshTrash"), {fmt(spaceID), fmt(trashedFiles), fmt(trashedFileSize)}); }
    void onConflictDetected(const quint32 spaceID, const QString path, const QString name) override { record(QStringLiteral("onConflictDetected"), {fmt(spaceID), fmt(path), fmt(name)}); }
    void onNameCollisionDetected(const quint32 spaceID, const QString path, const QString name) override { record(QStringLiteral("onNameCollisionDetected"), {fmt(spaceID), fmt(path), fmt(name)}); }
    void onEventInStarted(const quint32 eventType) override { record(QStringLiteral("onEventInStarted"), {fmt(eventType)}); }
    void onEventInFinished(const quint32 eventType) override { record(QStringLiteral("onEventInFinished"), {fmt(eventType)}); }
    void onEventOutStarted(const quint32 eventType) override { record(QStringLiteral("onEventOutStarted"), {fmt(eventType)}); }
    void onEventOutFinished(const quint32 eventType) override { record(QStringLiteral("onEventOutFinished"), {fmt(eventType)}); }
};

class THistoryEventProducer : public QObject, public IHistoryEventProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void newHistoryEvent(AEvent* event);
};

class THistoryEventConsumer : public CRecorder, public IHistoryEventConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onNewHistoryEvent(AEvent* event) override { record(QStringLiteral("onNewHistoryEvent"), {fmt(event)}); }
};

class TScanJobProducer : public QObject, public IScanJobProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void newFileSystemScanJob(CFileSystemScanJob* job);
};

class TScanJobConsumer : public CRecorder, public IScanJobConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onNewFileSystemScanJob(CFileSystemScanJob* job) override { record(QStringLiteral("onNewFileSystemScanJob"), {fmt(job)}); }
};

class TSpaceObserverNotificationProducer : public QObject, public ISpaceObserverNotificationProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void spaceRootPathChanged(const quint32 spaceID, const QString newSpaceRootPath, const QString oldSpaceRootPath);
    void spaceRootPathLost(const quint32 spaceID, const QString lostSpaceRootPath);
    void invalidSpaceRootPath(const quint32 spaceID, const QString spaceRootPath);
};

class TSpaceObserverNotificationConsumer : public CRecorder, public ISpaceObserverNotificationConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onSpaceRootPathChanged(const quint32 spaceID, const QString newSpaceRootPath, const QString oldSpaceRootPath) override { record(QStringLiteral("onSpaceRootPathChanged"), {fmt(spaceID), fmt(newSpaceRootPath), fmt(oldSpaceRootPath)}); }
    void onSpaceRootPathLost(const quint32 spaceID, const QString lostSpaceRootPath) override { record(QStringLiteral("onSpaceRootPathLost"), {fmt(spaceID), fmt(lostSpaceRootPath)}); }
    void onInvalidSpaceRootPath(const quint32 spaceID, const QString spaceRootPath) override { record(QStringLiteral("onInvalidSpaceRootPath"), {fmt(spaceID), fmt(spaceRootPath)}); }
};

class TStatusInfoProducer : public QObject, public IStatusInfoProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
signals:
    void startingUp(const quint32 type, const quint32 spaceID);
    void started(const quint32 type, const quint32 spaceID);
    void shuttingDown(const quint32 type, const quint32 spaceID);
    void shutDown(const quint32 type, const quint32 spaceID);
    void ready(const quint32 type, const quint32 spaceID);
    void busy(const quint32 type, const quint32 spaceID);
    void abort(const quint32 type, const quint32 spaceID);
    void overload(const quint32 type, const quint32 spaceID);
};

class TStatusInfoConsumer : public CRecorder, public IStatusInfoConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onStartingUp(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onStartingUp"), {fmt(type), fmt(spaceID)}); }
    void onStarted(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onStarted"), {fmt(type), fmt(spaceID)}); }
    void onShuttingDown(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onShuttingDown"), {fmt(type), fmt(spaceID)}); }
    void onShutDown(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onShutDown"), {fmt(type), fmt(spaceID)}); }
    void onReady(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onReady"), {fmt(type), fmt(spaceID)}); }
    void onBusy(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onBusy"), {fmt(type), fmt(spaceID)}); }
    void onAbort(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onAbort"), {fmt(type), fmt(spaceID)}); }
    void onOverload(const quint32 type, const quint32 spaceID) override { record(QStringLiteral("onOverload"), {fmt(type), fmt(spaceID)}); }
};

} // namespace

class tst_signalSets : public QObject
{
    Q_OBJECT

private slots:
    void setArchiveCacheProgressInfo()
    {
        TArchiveCacheProgressInfoProducer producer;
        TArchiveCacheProgressInfoConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.archiveProcessingStarted();
        emit producer.archiveProcessingFinished();
        emit producer.checkArchiveStarted();
        emit producer.checkArchiveFinished();
        emit producer.cleanUpFragmentsStarted();
        emit producer.cleanUpFragmentsFinished();
        emit producer.checkArchiveProgress(7u, 7u, qint64(-9));
        emit producer.cleanUpArchiveCacheStarted(qint64(-9));
        emit producer.cleanUpArchiveCacheFinished(qint64(-9));
        emit producer.cleanUpArchiveCacheProgress(7u, 7u, qint64(-9));
        emit producer.scanArchiveStarted(7u);
        emit producer.scanArchiveFinished(7u);
        emit producer.moveArchiveStarted(7u, qint64(-9));
        emit producer.moveArchiveFinished(7u, qint64(-9));
        emit producer.moveArchiveProgress(7u, 7u, 7u, qint64(-9));
        emit producer.safeMoveArchiveStarted(7u, qint64(-9));
        emit producer.safeMoveArchiveFinished(7u, qint64(-9));
        emit producer.safeMoveArchiveProgress(7u, 7u, 7u, qint64(-9));
        emit producer.exportArchiveStarted(7u, qint64(-9));
        emit producer.exportArchiveFinished(7u, qint64(-9));
        emit producer.exportArchiveProgress(7u, 7u, 7u, qint64(-9));
        emit producer.importArchiveStarted(7u, qint64(-9));
        emit producer.importArchiveFinished(7u, qint64(-9));
        emit producer.importArchiveProgress(7u, 7u, 7u, qint64(-9));
        emit producer.deleteArchiveStarted(7u, qint64(-9));
        emit producer.deleteArchiveFinished(7u, qint64(-9));
        emit producer.deleteArchiveProgress(7u, 7u, 7u, qint64(-9));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onArchiveProcessingStarted()") << QStringLiteral("onArchiveProcessingFinished()") << QStringLiteral("onCheckArchiveStarted()") << QStringLiteral("onCheckArchiveFinished()") << QStringLiteral("onCleanUpFragmentsStarted()") << QStringLiteral("onCleanUpFragmentsFinished()") << QStringLiteral("onCheckArchiveProgress(7,7,-9)") << QStringLiteral("onCleanUpArchiveCacheStarted(-9)") << QStringLiteral("onCleanUpArchiveCacheFinished(-9)") << QStringLiteral("onCleanUpArchiveCacheProgress(7,7,-9)") << QStringLiteral("onScanArchiveStarted(7)") << QStringLiteral("onScanArchiveFinished(7)") << QStringLiteral("onMoveArchiveStarted(7,-9)") << QStringLiteral("onMoveArchiveFinished(7,-9)") << QStringLiteral("onMoveArchiveProgress(7,7,7,-9)") << QStringLiteral("onSafeMoveArchiveStarted(7,-9)") << QStringLiteral("onSafeMoveArchiveFinished(7,-9)") << QStringLiteral("onSafeMoveArchiveProgress(7,7,7,-9)") << QStringLiteral("onExportArchiveStarted(7,-9)") << QStringLiteral("onExportArchiveFinished(7,-9)") << QStringLiteral("onExportArchiveProgress(7,7,7,-9)") << QStringLiteral("onImportArchiveStarted(7,-9)") << QStringLiteral("onImportArchiveFinished(7,-9)") << QStringLiteral("onImportArchiveProgress(7,7,7,-9)") << QStringLiteral("onDeleteArchiveStarted(7,-9)") << QStringLiteral("onDeleteArchiveFinished(7,-9)") << QStringLiteral("onDeleteArchiveProgress(7,7,7,-9)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.archiveProcessingStarted();
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setArchiveJob()
    {
        TArchiveJobProducer producer;
        TArchiveJobConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.newArchiveJob(reinterpret_cast<CArchiveJob*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onNewArchiveJob(0x1000)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.newArchiveJob(reinterpret_cast<CArchiveJob*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setDelayedFileEventInfo()
    {
        TDelayedFileEventInfoProducer producer;
        TDelayedFileEventInfoConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.fileEventDelayed(7u, 7u, quint8(3), QStringLiteral("s"), QStringLiteral("s"), CBlobConverter::eDecryptionFailed);
        emit producer.blobExchangeDelayed(7u, 7u, quint8(3), QStringLiteral("s"), QStringLiteral("s"), CBlobConverter::eDecryptionFailed);
        emit producer.fileEventSkipped(7u, 7u, quint8(3), QStringLiteral("s"), QStringLiteral("s"), CBlobConverter::eDecryptionFailed);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onFileEventDelayed(7,7,3,s,s,8)") << QStringLiteral("onBlobExchangeDelayed(7,7,3,s,s,8)") << QStringLiteral("onFileEventSkipped(7,7,3,s,s,8)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.fileEventDelayed(7u, 7u, quint8(3), QStringLiteral("s"), QStringLiteral("s"), CBlobConverter::eDecryptionFailed);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setDelayedFileInfo()
    {
        TDelayedFileInfoProducer producer;
        TDelayedFileInfoConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.fileDelayed(7u, QStringLiteral("s"), QStringLiteral("s"), 7u);
        emit producer.fileUnDelayed(7u, QStringLiteral("s"), QStringLiteral("s"), 7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onFileDelayed(7,s,s,7)") << QStringLiteral("onFileUnDelayed(7,s,s,7)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.fileDelayed(7u, QStringLiteral("s"), QStringLiteral("s"), 7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setEvent()
    {
        TEventProducer producer;
        TEventConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.doActivateSpace(7u);
        emit producer.newEvent(reinterpret_cast<AEvent*>(quintptr(0x1000)));
        emit producer.doDeleteFileFinally(7u, QStringLiteral("s"));
        emit producer.doReDownloadBlob(7u, QStringLiteral("s"), QStringLiteral("s"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onActivateSpace(7)") << QStringLiteral("onNewEvent(0x1000)") << QStringLiteral("onDeleteFileFinally(7,s)") << QStringLiteral("onReDownloadBlob(7,s,s)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.doActivateSpace(7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setFSFilterInfo()
    {
        TFSFilterInfoProducer producer;
        TFSFilterInfoConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.pathFiltered(7u, QStringLiteral("s"), QStringLiteral("s"), 7u);
        emit producer.pathInvalid(7u, QStringLiteral("s"), QStringLiteral("s"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onPathFiltered(7,s,s,7)") << QStringLiteral("onPathInvalid(7,s,s)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.pathFiltered(7u, QStringLiteral("s"), QStringLiteral("s"), 7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setFSNotification()
    {
        TFSNotificationProducer producer;
        TFSNotificationConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.newFSNotification(reinterpret_cast<CFSNotification*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onNewFSNotification(0x1000)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.newFSNotification(reinterpret_cast<CFSNotification*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setFSRuleEngineJob()
    {
        TFSRuleEngineJobProducer producer;
        TFSRuleEngineJobConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.newFSRuleEngineJob(reinterpret_cast<CFSRuleEngineJob*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onNewFSRuleEngineJob(0x1000)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.newFSRuleEngineJob(reinterpret_cast<CFSRuleEngineJob*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setGuiNotification()
    {
        TGuiNotificationProducer producer;
        TGuiNotificationConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.refreshDBPathInfo(7u, QStringLiteral("s"));
        emit producer.doUpdateVersionsByPath(7u, QStringLiteral("s"));
        emit producer.refreshTrash(7u, -4, quint64(11));
        emit producer.conflictDetected(7u, QStringLiteral("s"), QStringLiteral("s"));
        emit producer.nameCollisionDetected(7u, QStringLiteral("s"), QStringLiteral("s"));
        emit producer.eventInStarted(7u);
        emit producer.eventInFinished(7u);
        emit producer.eventOutStarted(7u);
        emit producer.eventOutFinished(7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onRefreshDBPathInfo(7,s)") << QStringLiteral("onUpdateVersionsByPath(7,s)") << QStringLiteral("onRefreshTrash(7,-4,11)") << QStringLiteral("onConflictDetected(7,s,s)") << QStringLiteral("onNameCollisionDetected(7,s,s)") << QStringLiteral("onEventInStarted(7)") << QStringLiteral("onEventInFinished(7)") << QStringLiteral("onEventOutStarted(7)") << QStringLiteral("onEventOutFinished(7)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.refreshDBPathInfo(7u, QStringLiteral("s"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setHistoryEvent()
    {
        THistoryEventProducer producer;
        THistoryEventConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.newHistoryEvent(reinterpret_cast<AEvent*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onNewHistoryEvent(0x1000)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.newHistoryEvent(reinterpret_cast<AEvent*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setScanJob()
    {
        TScanJobProducer producer;
        TScanJobConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.newFileSystemScanJob(reinterpret_cast<CFileSystemScanJob*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onNewFileSystemScanJob(0x1000)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.newFileSystemScanJob(reinterpret_cast<CFileSystemScanJob*>(quintptr(0x1000)));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setSpaceObserverNotification()
    {
        TSpaceObserverNotificationProducer producer;
        TSpaceObserverNotificationConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.spaceRootPathChanged(7u, QStringLiteral("s"), QStringLiteral("s"));
        emit producer.spaceRootPathLost(7u, QStringLiteral("s"));
        emit producer.invalidSpaceRootPath(7u, QStringLiteral("s"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onSpaceRootPathChanged(7,s,s)") << QStringLiteral("onSpaceRootPathLost(7,s)") << QStringLiteral("onInvalidSpaceRootPath(7,s)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.spaceRootPathChanged(7u, QStringLiteral("s"), QStringLiteral("s"));
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }

    void setStatusInfo()
    {
        TStatusInfoProducer producer;
        TStatusInfoConsumer consumer;
        CWorker worker(&consumer);
        QVERIFY(producer.connectConsumer(&consumer));
        emit producer.startingUp(7u, 7u);
        emit producer.started(7u, 7u);
        emit producer.shuttingDown(7u, 7u);
        emit producer.shutDown(7u, 7u);
        emit producer.ready(7u, 7u);
        emit producer.busy(7u, 7u);
        emit producer.abort(7u, 7u);
        emit producer.overload(7u, 7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls(), QStringList() << QStringLiteral("onStartingUp(7,7)") << QStringLiteral("onStarted(7,7)") << QStringLiteral("onShuttingDown(7,7)") << QStringLiteral("onShutDown(7,7)") << QStringLiteral("onReady(7,7)") << QStringLiteral("onBusy(7,7)") << QStringLiteral("onAbort(7,7)") << QStringLiteral("onOverload(7,7)"), 10000);
        QCOMPARE(consumer.threads(), QSet<QThread*>() << worker.thread());
        QVERIFY(producer.disconnectConsumer(&consumer));
        // Attached through the consumer's side the same set connects as well.
        QVERIFY(consumer.connectProducer(&producer));
        consumer.clear();
        emit producer.startingUp(7u, 7u);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.calls().size(), 1, 10000);
        QVERIFY(consumer.disconnectProducer(&producer));
    }
};

QTEST_GUILESS_MAIN(tst_signalSets)
#include "tst_signalSets.moc"
