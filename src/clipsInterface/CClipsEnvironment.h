#pragma once

#include <QByteArray>
#include <QString>

#include "clipsInterface/CClipsFactStates.h"
#include "clipsInterface/CClipsObject.h"

// Owns exactly one environment of the rule library, created with a fixed set
// of settings, and offers the library's facilities with Qt types. Not
// thread-safe: one thread uses it at a time. File names reach the library in
// Latin-1.
class CClipsEnvironment : public CClipsObject
{
public:
    // The library's watch items, visited in this order.
    enum EWatchItems
    {
        eNone = 0x0000,
        eCompilations = 0x0001,
        eStatistics = 0x0002,
        eFocus = 0x0004,
        eMessages = 0x0008,
        eDeffunctions = 0x0010,
        eGlobals = 0x0020,
        eRules = 0x0040,
        eActivations = 0x0080,
        eFacts = 0x0100,
        eInstances = 0x0200,
        eSlots = 0x0400,
        eMessageHandlers = 0x0800,
        eMethods = 0x1000,
        eAll = 0x2000
    };

    CClipsEnvironment();
    ~CClipsEnvironment() override;
    CClipsEnvironment(const CClipsEnvironment&) = delete;
    CClipsEnvironment& operator=(const CClipsEnvironment&) = delete;

    // Reserved operations without a body.
    virtual int reserved1() { return 0; }
    virtual void reserved2() {}
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void reserved6() {}

    void createEnvironment();
    void destroyEnvironment();
    bool applySettings();

    // Each answers the previous value and records the new one.
    bool setConserveMemory(bool value);
    bool setAutoFloatDividend(bool value);
    bool setDynamicConstraintChecking(bool value);
    bool setStaticConstraintChecking(bool value);
    bool setFactDuplication(bool value);
    // Also true when the library refuses because rules exist.
    bool setIncrementalReset(bool value);
    bool setResetGlobals(bool value);
    bool setSequenceOperatorRecognition(bool value);
    int setStrategy(int strategy);
    int setSalienceEvaluation(int mode);

    bool getAutoFloatDividend() const { return m_AutoFloatDividend; }
    bool getStaticConstraintChecking() const { return m_StaticConstraintChecking; }
    bool getDynamicConstraintChecking() const { return m_DynamicConstraintChecking; }
    bool getSequenceOperatorRecognition() const { return m_SequenceOperatorRecognition; }
    bool getFactDuplication() const { return m_FactDuplication; }
    bool getIncrementalReset() const { return m_IncrementalReset; }
    bool getResetGlobals() const { return m_ResetGlobals; }
    bool getConserveMemory() const { return m_ConserveMemory; }
    int getStrategy() const { return m_Strategy; }
    int getSalienceEvaluation() const { return m_SalienceEvaluation; }

    bool watch(int items);
    bool unwatch(int items);
    bool isWatched(int items);

    long memUsed();
    long memRequests();
    long releaseMem(long maximum, bool printMessage);

    // At most limit rule firings (-1: until the agenda is empty).
    void run(int limit);
    void reset();
    void clear();

    bool load(const QString& fileName);
    bool batchStar(const QString& fileName);
    bool save(const QString& fileName);
    bool bsave(const QString& fileName);
    bool bload(const QString& fileName);
    bool saveFacts(const QString& fileName, int saveCode);
    bool loadFacts(const QString& fileName);
    long saveInstances(const QString& fileName, int saveCode);
    long binarySaveInstances(const QString& fileName, int saveCode);
    long loadInstances(const QString& fileName);
    long restoreInstances(const QString& fileName);
    long binaryLoadInstances(const QString& fileName);
    bool dribble(bool on, const QString& fileName);
    bool dribbleActive();

    // The argument text of a make-instance: the bytes as they are.
    bool makeInstance(const QByteArray& text);
    bool makeInstance(const QString& text);
    bool loadFactsFromString(const QString& text, int maximum);
    long loadInstancesFromString(const QString& text, int maximum);
    long restoreInstancesFromString(const QString& text, int maximum);

    // The hooks of the fact walk, for every environment of the process.
    void setFactStateCallbacks(TFactStateCallback factStateCallback, TSpaceToSpaceCallback spaceToSpaceCallback);
    // Hands every "file", "dir" and "sts" fact to its hook; false when the
    // library's halt flag stopped the walk.
    bool reportFactStates();

private:
    void assertEnvironment() const;
    bool eachItem(int items, bool (*operation)(void*, const char*));

    void* m_Environment;
    int m_SalienceEvaluation;
    int m_Strategy;
    bool m_AutoFloatDividend;
    bool m_StaticConstraintChecking;
    bool m_DynamicConstraintChecking;
    bool m_SequenceOperatorRecognition;
    bool m_FactDuplication;
    bool m_IncrementalReset;
    bool m_ResetGlobals;
    bool m_ConserveMemory;
};
