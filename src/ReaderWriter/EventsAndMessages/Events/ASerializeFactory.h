#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QVariant>
#include <QtGlobal>

class ISerializable;

// The codec of the binary form: tagged values and object frames, and the factory
// that creates the class named by a class code when reading. It has no state; a
// caller makes one on its own stack for each write or read.
//
// Every entry sets the stream to the Qt 4.8 format (big-endian), so that the bytes
// stay what other clients write and read whatever stream the caller hands in.
// Malformed input raises Exceptions::CDeserializeException; nothing read from a
// stream can make the codec allocate more than the stream holds.
class ASerializeFactory
{
public:
    // Which classes a reader accepts at a place in the stream.
    enum TClassFamily
    {
        eAnyClass = 0,
        eFileInfoClass = 1,
        eEventClass = 2
    };

    static constexpr quint8 kHighestClassCode = 76;
    static constexpr quint8 kObjectMarker = 0x41;
    static constexpr quint8 kObjectEnd = 0x00;
    static constexpr quint8 kNullMarker = 0xFF;
    static constexpr quint8 kValueTagBase = 0x20;

    ASerializeFactory() = default;
    virtual ~ASerializeFactory() = default;

    // One tagged value; a variant type outside the binary form raises before
    // anything is written.
    virtual QDataStream& writeValue(QDataStream& stream, const QVariant& value);
    // One object frame, or the null object for a null pointer.
    virtual QDataStream& writeObject(QDataStream& stream, ISerializable* object);
    virtual QDataStream& serializeToStream(QDataStream& stream, ISerializable* object);
    // Writes the object frame into `array` from its first byte (callers hand an empty array).
    virtual bool serializeToByteArray(ISerializable* object, QByteArray* array);
    // The object of the frame at the start of `array`, owned by the caller, or null.
    virtual ISerializable* deserializeFromByteArray(const QByteArray& array);

    // Reads one tagged value. A byte that is no value tag leaves the variant
    // invalid and consumes only itself. Always true, so readers can chain.
    bool getBaseType(QDataStream& stream, QVariant& value);
    // getBaseType for readers that take the value at once.
    QVariant readValue(QDataStream& stream);

    // Reads one object frame and returns a new object of the class its code names,
    // with its fields read (owned by the caller), or null for the null object.
    ISerializable* getClassInstance(QDataStream& stream);
    // The same, refusing a class outside `accepted` before anything of it is read.
    ISerializable* getClassInstance(QDataStream& stream, TClassFamily accepted);

    // Whether objects of the class code are created when read.
    static bool isCreatableClass(quint8 classCode);
    static bool isEventClass(quint8 classCode);
    static bool isClientMessageClass(quint8 classCode);
    // A new object of a creatable class, with its defaults; null for any other code.
    static ISerializable* createClassInstance(quint8 classCode);
    // Lets go of an object the factory created: an event is released (holder
    // counting), anything else deleted.
    static void disposeObject(ISerializable* object);
    // A class's version minus a stream's, saturated to int: a hostile stream
    // version must not overflow the comparison.
    static int versionDistance(int classVersion, int streamVersion);
    // The stream format of the binary form.
    static void prepareStream(QDataStream& stream);
};
