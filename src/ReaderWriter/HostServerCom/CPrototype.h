#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <cstdlib>

#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "dbapi/SafeCloneable.h"
#include "threading/assertions/assertion.h"

// Gives the concrete class T its key, its clone and create operations and the
// once-per-object set-up. Base is the class T derives from, Root the class
// whose factory receives T's prototype; they differ only where one concrete
// class derives from another.
template <class T, int KEY, class Base, class Root>
class CPrototype : public Policy::SafeCloneable<T, Base>
{
public:
    static constexpr int kKey = KEY;
    using TRoot = Root;

    CPrototype() = default;
    // A base that is told its class's rules when made.
    using Policy::SafeCloneable<T, Base>::SafeCloneable;
    CPrototype(const CPrototype& other)
        : Policy::SafeCloneable<T, Base>(other)
        , m_Initialized(other.m_Initialized)
    {
    }

    bool isInitialized() const override { return m_Initialized; }

    // Objects are used by one thread; the class lock only keeps two threads
    // that share an object from running the set-up twice.
    void ensureInitialized() override
    {
        if (m_Initialized)
            return;
        QMutexLocker lock(&classMutex());
        if (!m_Initialized)
            m_Initialized = this->initialize();
    }

    void cleanup() override { this->doCleanup(); }
    int getKey() const override { return KEY; }

private:
    static QMutex& classMutex()
    {
        static QMutex mutex;
        return mutex;
    }

    bool m_Initialized = false;
};

// Registers one prototype of T with the factory of T's root and removes it at
// exit. Each concrete class's source calls it during static initialisation;
// the per-class flag lets it run once however often that code is present.
template <class T>
class CPrototypeRegistration
{
public:
    using TFactory = CPrototypeFactory<typename T::TRoot, false>;

    static bool ensureRegistered()
    {
        static const bool registered = doRegister();
        return registered;
    }

private:
    static bool doRegister()
    {
        const bool ret = TFactory::instance()->registerPrototype(T::kKey, new T());
        if (!ret)
            klThrowAssert("ret", __FILE__, __LINE__);
        std::atexit(&unregisterAtExit);
        return ret;
    }

    static void unregisterAtExit()
    {
        const bool ret = TFactory::instance()->unregisterPrototype(T::kKey);
        if (!ret)
            klThrowAssert("ret", __FILE__, __LINE__);
    }
};

// Registers the prototype of T from T's own source (each source of a unity
// build keeps a flag of its own name).
#define KL_REGISTER_PROTOTYPE(T)                                                                                       \
    namespace                                                                                                          \
    {                                                                                                                  \
    const bool s_##T##PrototypeRegistered = CPrototypeRegistration<T>::ensureRegistered();                             \
    }
