#pragma once

#include <QDataStream>
#include <QtGlobal>

class CSerializeXmlFactory;

// Every class with a binary form: events, client messages and file information records.
class ISerializable
{
public:
    virtual ~ISerializable() = default;
    // The object's fields, in the class's fixed order, as tagged values; no object frame.
    virtual QDataStream& serializeObject(QDataStream& stream) = 0;
    virtual QDataStream& deSerializeObject(QDataStream& stream, quint8 version) = 0;
    virtual quint8 getClassType() const = 0;
    virtual int getVersion() const = 0;
    // getVersion() minus the given stream version.
    virtual int setStreamVersion(int streamVersion) = 0;
    virtual unsigned int getSpaceID() const = 0;
    virtual void serializeXml(CSerializeXmlFactory* visitor) = 0;
};
