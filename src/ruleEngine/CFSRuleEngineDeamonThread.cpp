#include "ruleEngine/CFSRuleEngineDeamonThread.h"

CFSRuleEngineDeamonThread::CFSRuleEngineDeamonThread(QObject* parent)
    : CBasicThread(true, parent, "CFSRuleEngineDeamonThread")
{
}

CFSRuleEngineDeamonThread::~CFSRuleEngineDeamonThread() = default;
