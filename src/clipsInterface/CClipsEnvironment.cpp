#include "clipsInterface/CClipsEnvironment.h"

#include "clipsInterface/CClipsBridge.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
struct TWatchItem
{
    int flag;
    const char* name;
};

const TWatchItem kWatchItems[] = {
    {CClipsEnvironment::eCompilations, "compilations"},
    {CClipsEnvironment::eStatistics, "statistics"},
    {CClipsEnvironment::eFocus, "focus"},
    {CClipsEnvironment::eMessages, "messages"},
    {CClipsEnvironment::eDeffunctions, "deffunctions"},
    {CClipsEnvironment::eGlobals, "globals"},
    {CClipsEnvironment::eRules, "rules"},
    {CClipsEnvironment::eActivations, "activations"},
    {CClipsEnvironment::eFacts, "facts"},
    {CClipsEnvironment::eInstances, "instances"},
    {CClipsEnvironment::eSlots, "slots"},
    {CClipsEnvironment::eMessageHandlers, "message-handlers"},
    {CClipsEnvironment::eMethods, "methods"},
};

// The library's own report of what it refused (a rule file it could not
// read, an instance it would not make).
void logLibraryMessage(const char* line)
{
    KL_WARNING << "rule library:" << QString::fromLocal8Bit(line);
}

// A text of the library's own character set for a file name.
QByteArray fileNameBytes(const QString& fileName)
{
    return fileName.toLatin1();
}
} // namespace

CClipsEnvironment::CClipsEnvironment()
    : m_Environment(nullptr)
    , m_SalienceEvaluation(0)
    , m_Strategy(0)
    , m_AutoFloatDividend(false)
    , m_StaticConstraintChecking(false)
    , m_DynamicConstraintChecking(false)
    , m_SequenceOperatorRecognition(false)
    , m_FactDuplication(false)
    , m_IncrementalReset(false)
    , m_ResetGlobals(false)
    , m_ConserveMemory(false)
{
    createEnvironment();
    applySettings();
}

CClipsEnvironment::~CClipsEnvironment()
{
    // A destructor must not throw: a refusal of the library is reported only.
    if (!m_Environment)
        return;
    const bool result = CClipsBridge::destroyEnvironment(m_Environment);
    m_Environment = nullptr;
    KL_CRITICAL_ASSERT(result);
}

void CClipsEnvironment::assertEnvironment() const
{
    KL_THROW_ASSERT(m_Environment);
}

void CClipsEnvironment::createEnvironment()
{
    m_Environment = CClipsBridge::createEnvironment();
    assertEnvironment();
    CClipsBridge::routeMessages(m_Environment, &logLibraryMessage);
}

void CClipsEnvironment::destroyEnvironment()
{
    assertEnvironment();
    const bool result = CClipsBridge::destroyEnvironment(m_Environment);
    m_Environment = nullptr;
    KL_THROW_ASSERT(result);
}

bool CClipsEnvironment::applySettings()
{
    setConserveMemory(true);
    setAutoFloatDividend(true);
    setDynamicConstraintChecking(true);
    setFactDuplication(false);
    setIncrementalReset(true);
    setResetGlobals(true);
    setSequenceOperatorRecognition(false);
    setStaticConstraintChecking(true);
    setStrategy(0);
    setSalienceEvaluation(0);
    return watch(eNone);
}

bool CClipsEnvironment::setConserveMemory(bool value)
{
    assertEnvironment();
    m_ConserveMemory = value;
    return CClipsBridge::setConserveMemory(m_Environment, value);
}

bool CClipsEnvironment::setAutoFloatDividend(bool value)
{
    assertEnvironment();
    m_AutoFloatDividend = value;
    return CClipsBridge::setAutoFloatDividend(m_Environment, value);
}

bool CClipsEnvironment::setDynamicConstraintChecking(bool value)
{
    assertEnvironment();
    m_DynamicConstraintChecking = value;
    return CClipsBridge::setDynamicConstraintChecking(m_Environment, value);
}

bool CClipsEnvironment::setStaticConstraintChecking(bool value)
{
    assertEnvironment();
    m_StaticConstraintChecking = value;
    return CClipsBridge::setStaticConstraintChecking(m_Environment, value);
}

bool CClipsEnvironment::setFactDuplication(bool value)
{
    assertEnvironment();
    m_FactDuplication = value;
    return CClipsBridge::setFactDuplication(m_Environment, value);
}

bool CClipsEnvironment::setIncrementalReset(bool value)
{
    assertEnvironment();
    m_IncrementalReset = value;
    return CClipsBridge::setIncrementalReset(m_Environment, value);
}

bool CClipsEnvironment::setResetGlobals(bool value)
{
    assertEnvironment();
    m_ResetGlobals = value;
    return CClipsBridge::setResetGlobals(m_Environment, value);
}

bool CClipsEnvironment::setSequenceOperatorRecognition(bool value)
{
    assertEnvironment();
    m_SequenceOperatorRecognition = value;
    return CClipsBridge::setSequenceOperatorRecognition(m_Environment, value);
}

int CClipsEnvironment::setStrategy(int strategy)
{
    assertEnvironment();
    m_Strategy = strategy;
    return CClipsBridge::setStrategy(m_Environment, strategy);
}

int CClipsEnvironment::setSalienceEvaluation(int mode)
{
    assertEnvironment();
    m_SalienceEvaluation = mode;
    return CClipsBridge::setSalienceEvaluation(m_Environment, mode);
}

bool CClipsEnvironment::eachItem(int items, bool (*operation)(void*, const char*))
{
    if (items & eAll)
        return operation(m_Environment, "all");
    for (const TWatchItem& item : kWatchItems) {
        if ((items & item.flag) && !operation(m_Environment, item.name))
            return false;
    }
    return true;
}

bool CClipsEnvironment::watch(int items)
{
    if (items == eNone)
        return unwatch(eAll);
    return eachItem(items, &CClipsBridge::watch);
}

bool CClipsEnvironment::unwatch(int items)
{
    if (items == eNone)
        return true;
    return eachItem(items, &CClipsBridge::unwatch);
}

bool CClipsEnvironment::isWatched(int items)
{
    if (items & eAll)
        return CClipsBridge::getWatchItem(m_Environment, "all") == 1;
    bool watched = false;
    for (const TWatchItem& item : kWatchItems) {
        if (items & item.flag)
            watched = CClipsBridge::getWatchItem(m_Environment, item.name) == 1;
    }
    return watched;
}

long CClipsEnvironment::memUsed()
{
    assertEnvironment();
    return CClipsBridge::memUsed(m_Environment);
}

long CClipsEnvironment::memRequests()
{
    assertEnvironment();
    return CClipsBridge::memRequests(m_Environment);
}

long CClipsEnvironment::releaseMem(long maximum, bool /*printMessage*/)
{
    // The library of this version prints nothing when it releases memory.
    return CClipsBridge::releaseMem(m_Environment, maximum);
}

void CClipsEnvironment::run(int limit)
{
    assertEnvironment();
    CClipsBridge::run(m_Environment, static_cast<long long>(limit));
}

void CClipsEnvironment::reset()
{
    assertEnvironment();
    CClipsBridge::reset(m_Environment);
}

void CClipsEnvironment::clear()
{
    assertEnvironment();
    CClipsBridge::clear(m_Environment);
}

bool CClipsEnvironment::load(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::load(m_Environment, fileNameBytes(fileName).constData()) == 1;
}

bool CClipsEnvironment::batchStar(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::batchStar(m_Environment, fileNameBytes(fileName).constData());
}

bool CClipsEnvironment::save(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::save(m_Environment, fileNameBytes(fileName).constData());
}

bool CClipsEnvironment::bsave(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::bsave(m_Environment, fileNameBytes(fileName).constData());
}

bool CClipsEnvironment::bload(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::bload(m_Environment, fileNameBytes(fileName).constData());
}

bool CClipsEnvironment::saveFacts(const QString& fileName, int saveCode)
{
    assertEnvironment();
    return CClipsBridge::saveFacts(m_Environment, fileNameBytes(fileName).constData(), saveCode);
}

bool CClipsEnvironment::loadFacts(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::loadFacts(m_Environment, fileNameBytes(fileName).constData());
}

long CClipsEnvironment::saveInstances(const QString& fileName, int saveCode)
{
    assertEnvironment();
    return CClipsBridge::saveInstances(m_Environment, fileNameBytes(fileName).constData(), saveCode);
}

long CClipsEnvironment::binarySaveInstances(const QString& fileName, int saveCode)
{
    assertEnvironment();
    return CClipsBridge::binarySaveInstances(m_Environment, fileNameBytes(fileName).constData(), saveCode);
}

long CClipsEnvironment::loadInstances(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::loadInstances(m_Environment, fileNameBytes(fileName).constData());
}

long CClipsEnvironment::restoreInstances(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::restoreInstances(m_Environment, fileNameBytes(fileName).constData());
}

long CClipsEnvironment::binaryLoadInstances(const QString& fileName)
{
    assertEnvironment();
    return CClipsBridge::binaryLoadInstances(m_Environment, fileNameBytes(fileName).constData());
}

bool CClipsEnvironment::dribble(bool on, const QString& fileName)
{
    if (on)
        return CClipsBridge::dribbleOn(m_Environment, fileNameBytes(fileName).constData());
    return CClipsBridge::dribbleOff(m_Environment);
}

bool CClipsEnvironment::dribbleActive()
{
    assertEnvironment();
    return CClipsBridge::dribbleActive(m_Environment);
}

bool CClipsEnvironment::makeInstance(const QByteArray& text)
{
    assertEnvironment();
    KL_DEBUG << QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"');
    if (text.isEmpty())
        return false;
    return CClipsBridge::makeInstance(m_Environment, text.constData());
}

bool CClipsEnvironment::makeInstance(const QString& text)
{
    return makeInstance(text.toLatin1());
}

bool CClipsEnvironment::loadFactsFromString(const QString& text, int maximum)
{
    assertEnvironment();
    if (text.isEmpty())
        return false;
    return CClipsBridge::loadFactsFromString(m_Environment, text.toLatin1().constData(), maximum);
}

long CClipsEnvironment::loadInstancesFromString(const QString& text, int maximum)
{
    assertEnvironment();
    if (text.isEmpty())
        return -1;
    return CClipsBridge::loadInstancesFromString(m_Environment, text.toLatin1().constData(), maximum);
}

long CClipsEnvironment::restoreInstancesFromString(const QString& text, int maximum)
{
    assertEnvironment();
    if (text.isEmpty())
        return -1;
    return CClipsBridge::restoreInstancesFromString(m_Environment, text.toLatin1().constData(), maximum);
}

void CClipsEnvironment::setFactStateCallbacks(TFactStateCallback factStateCallback,
                                              TSpaceToSpaceCallback spaceToSpaceCallback)
{
    SetFactStateCallback(factStateCallback);
    SetSpaceToSpaceCallback(spaceToSpaceCallback);
}

bool CClipsEnvironment::reportFactStates()
{
    assertEnvironment();
    return EnvReportFactStates(m_Environment, nullptr, 0, -1, -1);
}
