#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <functional>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"
#include "ReaderWriter/EventsAndMessages/ISerializable.h"

// What a codec call raised: the exception's message (details) and what to do
// about it (sub-exception text); raised is false when nothing was thrown.
struct TRaised
{
    bool raised = false;
    QString message;
    QString details;
    QString file;
};

inline TRaised raisedBy(const std::function<void()>& call)
{
    TRaised result;
    try {
        call();
    } catch (Exceptions::CDeserializeException* exception) {
        result.raised = true;
        result.message = QString::fromLatin1(exception->getDetails());
        result.details = QString::fromLatin1(exception->getSubException());
        result.file = QString::fromLatin1(exception->getFile());
        delete exception;
    }
    return result;
}

inline QByteArray encode(ISerializable* object)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(object, &bytes);
    return bytes;
}

// The object of a frame, owned by a guard that releases events and deletes the rest.
class CDecoded
{
public:
    explicit CDecoded(const QByteArray& bytes)
        : m_Object(ASerializeFactory().deserializeFromByteArray(bytes))
    {
    }
    ~CDecoded() { ASerializeFactory::disposeObject(m_Object); }
    CDecoded(const CDecoded&) = delete;
    CDecoded& operator=(const CDecoded&) = delete;

    ISerializable* get() const { return m_Object; }
    template <typename T>
    T* as() const
    {
        return dynamic_cast<T*>(m_Object);
    }

private:
    ISerializable* m_Object;
};

inline QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
