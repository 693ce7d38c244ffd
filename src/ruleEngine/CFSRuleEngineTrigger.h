#pragma once

#include <QMutex>
#include <QObject>

#include "KL2Interfaces/IFSRuleEngineJobProducer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"

class CFSRuleEngineJob;

// Asks the rule engine for a run each time it is told to.
class CFSRuleEngineTrigger : public QObject, public IFSRuleEngineJobProducer, public IStatusInfoProducer
{
    Q_OBJECT

public:
    explicit CFSRuleEngineTrigger(QObject* parent);
    ~CFSRuleEngineTrigger() override;

    QObject* getQObject() override;
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer);
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer);
    void generateFSRuleEngineJob();

signals:
    void startingUp(quint32 type, quint32 id = 0);
    void started(quint32 type, quint32 id = 0);
    void shuttingDown(quint32 type, quint32 id = 0);
    void shutDown(quint32 type, quint32 id = 0);
    void ready(quint32 type, quint32 id = 0);
    void busy(quint32 type, quint32 id = 0);
    void abort(quint32 type, quint32 id = 0);
    void overload(quint32 type, quint32 id = 0);
    void newFSRuleEngineJob(CFSRuleEngineJob* job);

public slots:
    void onDoTriggerEngine(long int value);

private:
    QMutex m_Mutex;
};
