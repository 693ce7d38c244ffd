#pragma once

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>

// Gives T exactly one process-wide instance, created on first use by
// instance() from whatever thread asks first. After creation instance() costs
// one pointer read and takes no lock.
template <class T>
class CSingleton
{
public:
    static T* instance()
    {
        T* object = s_Instance.loadAcquire();
        if (object)
            return object;
        static QMutex creationMutex;
        QMutexLocker lock(&creationMutex);
        object = s_Instance.loadAcquire();
        if (!object) {
            object = new T();
            s_Instance.storeRelease(object);
        }
        return object;
    }

    virtual ~CSingleton() { s_Instance.storeRelease(nullptr); }

protected:
    CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

private:
    static QAtomicPointer<T> s_Instance;
};

template <class T>
QAtomicPointer<T> CSingleton<T>::s_Instance;
