#pragma once

#include <QReadWriteLock>
#include <QString>
#include <QtGlobal>

class ISpaceQuery;

// The module supervisor's record of one space: the space's read/write lock,
// which module locked it last, its busy state and the modules that are up for
// it. The supervisor's table holds each record through a shared pointer, and
// so does every thread that holds its lock, so that a record removed from the
// table lives on until its last holder has unlocked it.
//
// Apart from m_Lock and m_SpaceID the fields belong to the supervisor's table
// lock: read or change them only while holding it.
class CWatchDogSpace
{
public:
    // A space is ready when these modules are up (Scanner, Archiver,
    // Synchronizer, RuleEngine, RuleEngineTrigger, ReaderWriter, SocketAPI),
    // and the watcher too when the space needs one.
    static constexpr quint32 kReadyModules = 4 + 8 + 16 + 32 + 64 + 128 + 1024;
    // A space is down for archive maintenance when these are still up and the
    // reader/writer (and the watcher, where needed) are not.
    static constexpr quint32 kRWDownModules = 4 + 8 + 16 + 32 + 64;
    static constexpr int kInactive = -1;

    CWatchDogSpace();
    explicit CWatchDogSpace(quint32 spaceID);
    // Carries id, holder, state and modules; the copy gets a lock of its own, unlocked.
    CWatchDogSpace(const CWatchDogSpace& other);
    CWatchDogSpace& operator=(const CWatchDogSpace&) = delete;
    virtual ~CWatchDogSpace();

    // Whether every module the space needs is up. Only modules that exist
    // (presentModules, bits of CModuleTypes) are asked for.
    bool isActive(ISpaceQuery* query, quint32 presentModules) const;
    // Whether the space is down for archive maintenance.
    bool isRWDown(ISpaceQuery* query, quint32 presentModules) const;
    // "<id>:("Scanner", ...)" and, while locked, " locked: <module>".
    QString toLogString() const;

    QReadWriteLock m_Lock;
    int m_LockedBy;
    quint32 m_SpaceID;
    int m_State;
    quint32 m_Modules;

private:
    // Whether the space needs a watcher; false when the space model cannot tell.
    bool needsWatcher(ISpaceQuery* query, bool& known, bool logDetails) const;
};
