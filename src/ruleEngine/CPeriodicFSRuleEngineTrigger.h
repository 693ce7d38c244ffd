#pragma once

#include <QMutex>
#include <QObject>

#include "KL2Interfaces/IFSRuleEngineJobProducer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "core/IRuleEngineTrigger.h"

class CFSRuleEngineJob;
class QTimer;

// The clock of the rule engine: a timer that asks the engine for a run over
// the notifications collected since its last run, every 2000 ms by default.
class CPeriodicFSRuleEngineTrigger : public QObject,
                                     public IFSRuleEngineJobProducer,
                                     public IStatusInfoProducer,
                                     public IRuleEngineTrigger
{
    Q_OBJECT

public:
    static constexpr uint kDefaultInterval = 2000;

    explicit CPeriodicFSRuleEngineTrigger(QObject* parent);
    ~CPeriodicFSRuleEngineTrigger() override;

    QObject* getQObject() override;
    IFSRuleEngineJobProducer* getFSRuleEngineJobProducer() override;
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override;

    // The timer's interval while it runs, for checks; -1 without a timer.
    int activeInterval() const;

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
    void startTrigger(uint interval);
    void startTrigger();
    void stopTrigger();
    void setTriggerInterval(uint interval);
    void onTimeOut();

private:
    void startSteps(uint interval);
    void stopSteps();

    QTimer* m_Trigger;
    QMutex m_Mutex;
    uint m_Interval;
};
