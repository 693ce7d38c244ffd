#pragma once

#include <QDataStream>

class ISerializable;

// Writing calls the object's serializeObject (its fields, no object frame).
QDataStream& operator<<(QDataStream& stream, ISerializable& object);
// Reading this way is refused: it throws a plain character string. Readers
// call ISerializable::deSerializeObject with the stream's version instead.
QDataStream& operator>>(QDataStream& stream, ISerializable& object);

// Header readers of the serialisation factory: an object header and a value tag.
qint32 readSerializedHeader(QDataStream& stream);
quint8 readSerializedTag(QDataStream& stream);
