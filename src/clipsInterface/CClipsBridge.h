#pragma once

// The rule library's calls that the environment class makes, on plain types,
// so that the library's headers (which clash with Qt's keywords) stay in one
// source file. Every function takes the library's environment handle.
class CClipsBridge
{
public:
    // Receives the library's error and warning output, one line at a time.
    typedef void (*TOutputHook)(const char* line);

    CClipsBridge() = delete;

    // Sends the environment's error and warning output to the hook.
    static bool routeMessages(void* environment, TOutputHook hook);

    static void* createEnvironment();
    static bool destroyEnvironment(void* environment);

    static bool setConserveMemory(void* environment, bool value);
    static bool setAutoFloatDividend(void* environment, bool value);
    static bool setDynamicConstraintChecking(void* environment, bool value);
    static bool setStaticConstraintChecking(void* environment, bool value);
    static bool setFactDuplication(void* environment, bool value);
    static bool setIncrementalReset(void* environment, bool value);
    static bool setResetGlobals(void* environment, bool value);
    static bool setSequenceOperatorRecognition(void* environment, bool value);
    static int setStrategy(void* environment, int strategy);
    static int setSalienceEvaluation(void* environment, int mode);

    static bool watch(void* environment, const char* item);
    static bool unwatch(void* environment, const char* item);
    static int getWatchItem(void* environment, const char* item);

    static long memUsed(void* environment);
    static long memRequests(void* environment);
    static long releaseMem(void* environment, long maximum);

    static long long run(void* environment, long long limit);
    static void reset(void* environment);
    static void clear(void* environment);

    static int load(void* environment, const char* fileName);
    static bool batchStar(void* environment, const char* fileName);
    static bool save(void* environment, const char* fileName);
    static bool bsave(void* environment, const char* fileName);
    static bool bload(void* environment, const char* fileName);
    static bool saveFacts(void* environment, const char* fileName, int saveCode);
    static bool loadFacts(void* environment, const char* fileName);
    static long saveInstances(void* environment, const char* fileName, int saveCode);
    static long binarySaveInstances(void* environment, const char* fileName, int saveCode);
    static long loadInstances(void* environment, const char* fileName);
    static long restoreInstances(void* environment, const char* fileName);
    static long binaryLoadInstances(void* environment, const char* fileName);
    static bool dribbleOn(void* environment, const char* fileName);
    static bool dribbleOff(void* environment);
    static bool dribbleActive(void* environment);

    // True when the library made an instance.
    static bool makeInstance(void* environment, const char* text);
    static bool loadFactsFromString(void* environment, const char* text, long maximum);
    static long loadInstancesFromString(void* environment, const char* text, int maximum);
    static long restoreInstancesFromString(void* environment, const char* text, int maximum);

    // The library's halt and evaluation-error flags.
    static bool haltExecution(void* environment);
    static bool evaluationError(void* environment);
};
