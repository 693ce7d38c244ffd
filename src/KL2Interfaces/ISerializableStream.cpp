#include "KL2Interfaces/ISerializableStream.h"

#include "ReaderWriter/EventsAndMessages/ISerializable.h"

QDataStream& operator<<(QDataStream& stream, ISerializable& object)
{
    return object.serializeObject(stream);
}

QDataStream& operator>>(QDataStream& /*stream*/, ISerializable& /*object*/)
{
    throw "use directly ISerializable::deSerializeObject(stream, streamVerstion) !";
}

qint32 readSerializedHeader(QDataStream& stream)
{
    qint32 value = 0;
    stream >> value;
    return value;
}

quint8 readSerializedTag(QDataStream& stream)
{
    qint8 value = 0;
    stream >> value;
    return static_cast<quint8>(value);
}
