#pragma once

#include <QMap>

#include "threading/CSingleton.h"
#include "threading/assertions/assertion.h"

// The process-wide map from a small key to the prototype of a concrete class
// below Root. Prototypes are registered during static initialisation and
// removed at exit, when one thread runs; newInstance is called by the
// transfer threads after start-up, when the map no longer changes, and reads
// it without a lock. The second argument selects nothing and is false
// everywhere.
template <class Root, bool kReserved>
class CPrototypeFactory : public CSingleton<CPrototypeFactory<Root, kReserved>>
{
    friend class CSingleton<CPrototypeFactory<Root, kReserved>>;

public:
    // The factory takes ownership of the prototype.
    bool registerPrototype(int key, Root* prototype)
    {
        if (!prototype)
            klThrowAssert("prototype", __FILE__, __LINE__);
        if (m_Prototypes.contains(key))
            klThrowAssert("!m_Prototypes.contains(key)", __FILE__, __LINE__);
        m_Prototypes.insert(key, prototype);
        return true;
    }

    bool unregisterPrototype(int key)
    {
        if (!m_Prototypes.contains(key))
            klThrowAssert("m_Prototypes.contains(key)", __FILE__, __LINE__);
        Root* prototype = m_Prototypes.take(key);
        if (!prototype)
            klThrowAssert("prototype", __FILE__, __LINE__);
        delete prototype;
        return true;
    }

    // A fresh, initialised object of the class registered under the key,
    // owned by the caller; null when none can be made.
    Root* newInstance(int key) const
    {
        const auto it = m_Prototypes.constFind(key);
        if (it == m_Prototypes.constEnd()) {
            criticalAssert("false", __FILE__, __LINE__);
            return nullptr;
        }
        const Root* prototype = it.value();
        if (!prototype) {
            criticalAssert("prototype", __FILE__, __LINE__);
            return nullptr;
        }
        // A default-constructed object: nothing of the prototype's state is copied.
        Root* newInstance = static_cast<Root*>(prototype->create());
        if (!newInstance) {
            criticalAssert("newInstance", __FILE__, __LINE__);
            return nullptr;
        }
        newInstance->ensureInitialized();
        if (!newInstance->isInitialized())
            criticalAssert("newInstance->isInitialized()", __FILE__, __LINE__);
        return newInstance;
    }

    bool hasPrototype(int key) const { return m_Prototypes.contains(key); }

private:
    CPrototypeFactory() = default;

    QMap<int, Root*> m_Prototypes;
};
