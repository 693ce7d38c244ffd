#pragma once

#include <QDataStream>
#include <QtGlobal>

class CSerializeXmlFactory;

// Every class with a binary form: events, client messages and file information
// records. The form is what message packages carry to other members and what the
// event tables store, so it must stay byte-compatible with other clients.
//
// Objects are written and read through ASerializeFactory, which puts the object
// frame (format version, marker, class code, end byte) around serializeObject and
// creates the right class for a class code when reading. The plain stream
// operators (KL2Interfaces/ISerializableStream.h) are no way to read an object.
class ISerializable
{
public:
    virtual ~ISerializable() = default;

    // Writes the object's fields, in the class's fixed order, as tagged values
    // (nested objects as frames of their own); no object frame.
    virtual QDataStream& serializeObject(QDataStream& stream) = 0;
    // Reads the fields back in the same order. No class uses `version`: readers
    // of older layouts consult the version that setStreamVersion kept.
    virtual QDataStream& deSerializeObject(QDataStream& stream, quint8 version) = 0;
    // The class code of the object frame (1 to 76).
    virtual quint8 getClassType() const = 0;
    // The format version the class writes.
    virtual int getVersion() const = 0;
    // getVersion() minus the given stream version: negative when the stream is
    // newer than the class, which the factory refuses. Classes whose reading
    // depends on the version keep the given one.
    virtual int setStreamVersion(int streamVersion) = 0;
    // Local id of the space the object belongs to; 0 where the class has none.
    virtual unsigned int getSpaceID() const = 0;
    // Hands every field by name to the XML visitor of the local API.
    virtual void serializeXml(CSerializeXmlFactory* visitor) = 0;
};
