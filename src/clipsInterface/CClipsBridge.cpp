// The only source file that sees the rule library's headers: they declare a
// field named "slots", which Qt's keyword macro would break, so no Qt header
// may be included here (nor the project's precompiled header).

#include "clipsInterface/CClipsBridge.h"
#include "clipsInterface/CClipsFactStates.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

extern "C" {
#include <clips/clips.h>
}

namespace
{
TFactStateCallback s_FactStateCallback = nullptr;
TSpaceToSpaceCallback s_SpaceToSpaceCallback = nullptr;

constexpr long kFileSlots = 15;
constexpr int kRouterPriority = 40;
const char* const kRouterName = "kl-messages";

// The library writes its messages in pieces: each environment's line is
// collected until it ends.
std::mutex s_LinesMutex;
std::map<void*, std::string> s_Lines;
std::map<void*, CClipsBridge::TOutputHook> s_Hooks;

int queryMessages(void* /*environment*/, const char* logicalName)
{
    return std::strcmp(logicalName, WERROR) == 0 || std::strcmp(logicalName, WWARNING) == 0;
}

int printMessage(void* environment, const char* /*logicalName*/, const char* text)
{
    std::lock_guard<std::mutex> lock(s_LinesMutex);
    std::string& line = s_Lines[environment];
    const CClipsBridge::TOutputHook hook = s_Hooks[environment];
    for (const char* character = text; *character; ++character) {
        if (*character != '\n') {
            line += *character;
            continue;
        }
        if (!line.empty() && hook)
            hook(line.c_str());
        line.clear();
    }
    return TRUE;
}

int exitMessages(void* environment, int /*code*/)
{
    std::lock_guard<std::mutex> lock(s_LinesMutex);
    s_Lines.erase(environment);
    s_Hooks.erase(environment);
    return TRUE;
}
constexpr long kSpaceToSpaceSlots = 10;

bool isText(const struct field& value)
{
    return value.type == SYMBOL || value.type == STRING || value.type == INSTANCE_NAME;
}

const char* textOf(const struct field& value)
{
    return isText(value) ? ValueToString(value.value) : nullptr;
}

long long integerOf(const struct field& value)
{
    if (value.type == INTEGER)
        return ValueToLong(value.value);
    if (value.type == FLOAT)
        return static_cast<long long>(ValueToDouble(value.value));
    return 0;
}

bool isTrue(const struct field& value)
{
    const char* text = textOf(value);
    return text && std::strcmp(text, "TRUE") == 0;
}

const void* wordOf(const struct field& value)
{
    return isText(value) ? static_cast<const void*>(ValueToString(value.value)) : value.value;
}

bool hasMultifield(const struct multifield& slots)
{
    for (long index = 0; index < slots.multifieldLength; ++index) {
        if (slots.theFields[index].type == MULTIFIELD)
            return true;
    }
    return false;
}

void reportSpaceToSpace(void* environment, const struct multifield& slots)
{
    if (slots.multifieldLength > kSpaceToSpaceSlots || hasMultifield(slots)) {
        SetEvaluationError(environment, TRUE);
        return;
    }
    SpaceToSpaceState state;
    std::memset(&state, 0, sizeof(state));
    const void** words[] = {&state.value1, &state.value2, &state.value3, &state.value4, &state.value5};
    long long* integers[] = {&state.integer1, &state.integer2, &state.integer3, &state.integer4};
    for (long index = 0; index < slots.multifieldLength; ++index) {
        const struct field& value = slots.theFields[index];
        if (index <= 4)
            *words[index] = wordOf(value);
        else if (index == 5)
            state.flag = isTrue(value) ? 1 : 0;
        else
            *integers[index - 6] = integerOf(value);
    }
    if (s_SpaceToSpaceCallback)
        s_SpaceToSpaceCallback(&state);
}

void reportObject(void* environment, const struct multifield& slots, bool isDir)
{
    if (slots.multifieldLength > kFileSlots || hasMultifield(slots)) {
        SetEvaluationError(environment, TRUE);
        return;
    }
    FactState state;
    std::memset(&state, 0, sizeof(state));
    state.isDir = isDir ? 1 : 0;
    for (long index = 0; index < slots.multifieldLength; ++index) {
        const struct field& value = slots.theFields[index];
        if (index <= 5) {
            if (isTrue(value))
                state.state |= 1u << index;
            continue;
        }
        switch (index) {
        case 6:
            state.spaceID = static_cast<unsigned int>(integerOf(value) & 0xFFFFFFFFLL);
            break;
        case 7:
            state.newFsIDh = integerOf(value);
            break;
        case 8:
            state.newFsIDl = integerOf(value);
            break;
        case 9:
            state.fsIDh = integerOf(value);
            break;
        case 10:
            state.fsIDl = integerOf(value);
            break;
        case 11:
            state.newPath = textOf(value);
            break;
        case 12:
            if (isDir)
                state.path = textOf(value);
            else
                state.newName = textOf(value);
            break;
        case 13:
            state.path = textOf(value);
            break;
        default:
            state.name = textOf(value);
            break;
        }
    }
    if (s_FactStateCallback)
        s_FactStateCallback(&state);
}

void reportFact(void* environment, struct fact* theFact)
{
    const struct deftemplate* templ = theFact->whichDeftemplate;
    if (templ->implied) {
        SetEvaluationError(environment, TRUE);
        return;
    }
    const char* name = ValueToString(templ->header.name);
    if (std::strcmp(name, "sts") == 0)
        reportSpaceToSpace(environment, theFact->theProposition);
    else if (std::strcmp(name, "file") == 0)
        reportObject(environment, theFact->theProposition, false);
    else if (std::strcmp(name, "dir") == 0)
        reportObject(environment, theFact->theProposition, true);
}
} // namespace

void SetFactStateCallback(TFactStateCallback callback)
{
    s_FactStateCallback = callback;
}

void SetSpaceToSpaceCallback(TSpaceToSpaceCallback callback)
{
    s_SpaceToSpaceCallback = callback;
}

bool EnvReportFactStates(void* environment, void* module, long long firstIndex, long long lastIndex,
                         long long maximum)
{
    void* remembered = EnvGetCurrentModule(environment);
    if (module)
        EnvSetCurrentModule(environment, module);
    void* current = module ? GetNextFactInScope(environment, nullptr) : EnvGetNextFact(environment, nullptr);
    while (current) {
        if (GetHaltExecution(environment)) {
            EnvSetCurrentModule(environment, remembered);
            return false;
        }
        auto* theFact = static_cast<struct fact*>(current);
        if ((lastIndex != -1 && theFact->factIndex > lastIndex) || maximum == 0)
            break;
        if (theFact->factIndex >= firstIndex) {
            reportFact(environment, theFact);
            if (maximum > 0)
                --maximum;
        }
        current = module ? GetNextFactInScope(environment, current) : EnvGetNextFact(environment, current);
    }
    EnvSetCurrentModule(environment, remembered);
    return true;
}

void* CClipsBridge::createEnvironment()
{
    return CreateEnvironment();
}

bool CClipsBridge::destroyEnvironment(void* environment)
{
    {
        std::lock_guard<std::mutex> lock(s_LinesMutex);
        s_Lines.erase(environment);
        s_Hooks.erase(environment);
    }
    return DestroyEnvironment(environment) != FALSE;
}

bool CClipsBridge::routeMessages(void* environment, TOutputHook hook)
{
    {
        std::lock_guard<std::mutex> lock(s_LinesMutex);
        s_Hooks[environment] = hook;
    }
    return EnvAddRouter(environment, kRouterName, kRouterPriority, &queryMessages, &printMessage, nullptr, nullptr,
                        &exitMessages) != FALSE;
}

bool CClipsBridge::setConserveMemory(void* environment, bool value)
{
    return EnvSetConserveMemory(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setAutoFloatDividend(void* environment, bool value)
{
    return EnvSetAutoFloatDividend(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setDynamicConstraintChecking(void* environment, bool value)
{
    return EnvSetDynamicConstraintChecking(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setStaticConstraintChecking(void* environment, bool value)
{
    return EnvSetStaticConstraintChecking(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setFactDuplication(void* environment, bool value)
{
    return EnvSetFactDuplication(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setIncrementalReset(void* environment, bool value)
{
    return EnvSetIncrementalReset(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setResetGlobals(void* environment, bool value)
{
    return EnvSetResetGlobals(environment, value ? TRUE : FALSE) != FALSE;
}

bool CClipsBridge::setSequenceOperatorRecognition(void* environment, bool value)
{
    return EnvSetSequenceOperatorRecognition(environment, value ? TRUE : FALSE) != FALSE;
}

int CClipsBridge::setStrategy(void* environment, int strategy)
{
    return EnvSetStrategy(environment, strategy);
}

int CClipsBridge::setSalienceEvaluation(void* environment, int mode)
{
    return EnvSetSalienceEvaluation(environment, mode);
}

bool CClipsBridge::watch(void* environment, const char* item)
{
    return EnvWatch(environment, item) != FALSE;
}

bool CClipsBridge::unwatch(void* environment, const char* item)
{
    return EnvUnwatch(environment, item) != FALSE;
}

int CClipsBridge::getWatchItem(void* environment, const char* item)
{
    return EnvGetWatchItem(environment, item);
}

long CClipsBridge::memUsed(void* environment)
{
    return EnvMemUsed(environment);
}

long CClipsBridge::memRequests(void* environment)
{
    return EnvMemRequests(environment);
}

long CClipsBridge::releaseMem(void* environment, long maximum)
{
    return EnvReleaseMem(environment, maximum);
}

long long CClipsBridge::run(void* environment, long long limit)
{
    return EnvRun(environment, limit);
}

void CClipsBridge::reset(void* environment)
{
    EnvReset(environment);
}

void CClipsBridge::clear(void* environment)
{
    EnvClear(environment);
}

int CClipsBridge::load(void* environment, const char* fileName)
{
    return EnvLoad(environment, fileName);
}

bool CClipsBridge::batchStar(void* environment, const char* fileName)
{
    return EnvBatchStar(environment, fileName) != FALSE;
}

bool CClipsBridge::save(void* environment, const char* fileName)
{
    return EnvSave(environment, fileName) != FALSE;
}

bool CClipsBridge::bsave(void* environment, const char* fileName)
{
    return EnvBsave(environment, fileName) != FALSE;
}

bool CClipsBridge::bload(void* environment, const char* fileName)
{
    return EnvBload(environment, fileName) != FALSE;
}

bool CClipsBridge::saveFacts(void* environment, const char* fileName, int saveCode)
{
    return EnvSaveFacts(environment, fileName, saveCode) != FALSE;
}

bool CClipsBridge::loadFacts(void* environment, const char* fileName)
{
    return EnvLoadFacts(environment, fileName) != FALSE;
}

long CClipsBridge::saveInstances(void* environment, const char* fileName, int saveCode)
{
    return EnvSaveInstances(environment, fileName, saveCode);
}

long CClipsBridge::binarySaveInstances(void* environment, const char* fileName, int saveCode)
{
    return EnvBinarySaveInstances(environment, fileName, saveCode);
}

long CClipsBridge::loadInstances(void* environment, const char* fileName)
{
    return EnvLoadInstances(environment, fileName);
}

long CClipsBridge::restoreInstances(void* environment, const char* fileName)
{
    return EnvRestoreInstances(environment, fileName);
}

long CClipsBridge::binaryLoadInstances(void* environment, const char* fileName)
{
    return EnvBinaryLoadInstances(environment, fileName);
}

bool CClipsBridge::dribbleOn(void* environment, const char* fileName)
{
    return EnvDribbleOn(environment, fileName) != FALSE;
}

bool CClipsBridge::dribbleOff(void* environment)
{
    return EnvDribbleOff(environment) != FALSE;
}

bool CClipsBridge::dribbleActive(void* environment)
{
    return EnvDribbleActive(environment) != FALSE;
}

bool CClipsBridge::makeInstance(void* environment, const char* text)
{
    if (EnvMakeInstance(environment, text))
        return true;
    // The library leaves its error raised after a refused instance, which
    // would halt the next run: the caller reports the refusal itself.
    SetEvaluationError(environment, FALSE);
    SetHaltExecution(environment, FALSE);
    return false;
}

bool CClipsBridge::loadFactsFromString(void* environment, const char* text, long maximum)
{
    return EnvLoadFactsFromString(environment, text, maximum) != FALSE;
}

long CClipsBridge::loadInstancesFromString(void* environment, const char* text, int maximum)
{
    return EnvLoadInstancesFromString(environment, text, maximum);
}

long CClipsBridge::restoreInstancesFromString(void* environment, const char* text, int maximum)
{
    return EnvRestoreInstancesFromString(environment, text, maximum);
}

bool CClipsBridge::haltExecution(void* environment)
{
    return GetHaltExecution(environment) != FALSE;
}

bool CClipsBridge::evaluationError(void* environment)
{
    return GetEvaluationError(environment) != FALSE;
}
