#pragma once

#include "threading/threads/CBasicThread.h"

// The rule engine's thread: an event loop in which the engine's slots run.
class CFSRuleEngineDeamonThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CFSRuleEngineDeamonThread(QObject* parent);
    ~CFSRuleEngineDeamonThread() override;
};
