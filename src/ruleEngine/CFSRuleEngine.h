#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IFSNotificationConsumer.h"
#include "KL2Interfaces/IFSRuleEngineJobConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "clipsInterface/CClipsEnvironment.h"
#include "threading/CSingleton.h"

class CArchiveJob;
class CFSNotification;
class CFSRuleEngineJob;

// Turns the file-system notifications of all spaces into archive jobs: every
// notification becomes instances in the rule environment at once; a run,
// asked for by a trigger, lets the rules fold them into one conclusion per
// object, turns the conclusions into archive jobs, resets the environment and
// emits the jobs grouped by kind.
class CFSRuleEngine : public QObject,
                      public IFSNotificationConsumer,
                      public IFSRuleEngineJobConsumer,
                      public IArchiveJobProducer,
                      public IStatusInfoProducer,
                      public CSingleton<CFSRuleEngine>
{
    Q_OBJECT
    friend class CSingleton<CFSRuleEngine>;

public:
    ~CFSRuleEngine() override;

    QObject* getQObject() override;

    bool loadRulesAndConstructs();
    // Under the engine's lock: the rules, the walk of their conclusions, the
    // reset, the scan of directories moved in and the emission of the jobs.
    void runRuleEngine(int limit);
    void emitArchiveJobs(QList<CArchiveJob*>& jobs);

    void insertNotification(CFSNotification* notification);
    // The instance texts of one notification, in the order they are made.
    QList<QByteArray> formatNotification(CFSNotification* notification);
    QList<QByteArray> formatNotifications(const QList<CFSNotification*>& notifications);

    // The fact hooks; they reach the engine through its instance.
    static void factStateCallback(FactState* state);
    static void factStateCallback(SpaceToSpaceState* state);
    static void processDirState(CFSRuleEngine* engine, FactState* state);
    static void processFileState(CFSRuleEngine* engine, FactState* state);
    static void scanMovedInDirectory(CFSRuleEngine* engine);

signals:
    void startingUp(quint32 type, quint32 id = 0);
    void started(quint32 type, quint32 id = 0);
    void shuttingDown(quint32 type, quint32 id = 0);
    void shutDown(quint32 type, quint32 id = 0);
    void ready(quint32 type, quint32 id = 0);
    void busy(quint32 type, quint32 id = 0);
    void abort(quint32 type, quint32 id = 0);
    void overload(quint32 type, quint32 id = 0);
    void newArchiveJob(CArchiveJob* job);

public slots:
    void onNewFSNotification(CFSNotification* notification) override;
    void onNewFSRuleEngineJob(CFSRuleEngineJob* job) override;
    void startUp();
    void shutDown();

private:
    CFSRuleEngine();

    // Scans one directory moved into a space; false when the scan must stop.
    bool scanOneMovedInDirectory(CArchiveJob* movedIn);
    void sortCreatedDirectories();

    QList<CArchiveJob*> m_CreatedDirectoryJobs;
    QList<CArchiveJob*> m_MovedInDirectoryJobs;
    QList<CArchiveJob*> m_DeletedDirectoryJobs;
    QList<CArchiveJob*> m_RenamedDirectoryJobs;
    QList<CArchiveJob*> m_MovedDirectoryJobs;
    QList<CArchiveJob*> m_MovedAndRenamedDirectoryJobs;
    QList<CArchiveJob*> m_CreatedFileJobs;
    QList<CArchiveJob*> m_ModifiedFileJobs;
    QList<CArchiveJob*> m_DeletedFileJobs;
    QList<CArchiveJob*> m_RenamedFileJobs;
    QList<CArchiveJob*> m_MovedFileJobs;
    QList<CArchiveJob*> m_MovedAndRenamedFileJobs;
    QMutex m_Mutex;
    quint32 m_InstanceIndex;
    CClipsEnvironment m_ClipsEnvironment;
};
