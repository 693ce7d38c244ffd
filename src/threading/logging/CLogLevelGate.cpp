#include "threading/logging/CLogLevelGate.h"

QAtomicInt CLogLevelGate::s_WriterLevel(CLogLevelGate::kAllLevels);
