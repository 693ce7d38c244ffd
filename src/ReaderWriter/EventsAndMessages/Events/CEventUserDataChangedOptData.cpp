#include "ReaderWriter/EventsAndMessages/Events/CEventUserDataChangedOptData.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserDataChangedOptData::CEventUserDataChangedOptData(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserDataChangedOptData::CEventUserDataChangedOptData(const CEventUserDataChangedOptData& other)
    : CEventsUser(other)
    , m_NewFirstName(other.m_NewFirstName)
    , m_NewLastName(other.m_NewLastName)
    , m_NewEMail(other.m_NewEMail)
{
}

CEventUserDataChangedOptData* CEventUserDataChangedOptData::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserDataChangedOptData(*this);
}

QDataStream& CEventUserDataChangedOptData::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewFirstName));
    codec.writeValue(stream, QVariant(m_NewLastName));
    codec.writeValue(stream, QVariant(m_NewEMail));
    return stream;
}

QDataStream& CEventUserDataChangedOptData::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewFirstName = codec.readValue(stream).toString();
    m_NewLastName = codec.readValue(stream).toString();
    m_NewEMail = codec.readValue(stream).toString();
    return stream;
}

void CEventUserDataChangedOptData::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newFirstName"), QVariant(m_NewFirstName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("newLastName"), QVariant(m_NewLastName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("newEMail"), QVariant(m_NewEMail), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

QString CEventUserDataChangedOptData::getNewFirstName() const
{
    return m_NewFirstName;
}

void CEventUserDataChangedOptData::setNewFirstName(const QString& newFirstName)
{
    m_NewFirstName = newFirstName;
}

QString CEventUserDataChangedOptData::getNewLastName() const
{
    return m_NewLastName;
}

void CEventUserDataChangedOptData::setNewLastName(const QString& newLastName)
{
    m_NewLastName = newLastName;
}

QString CEventUserDataChangedOptData::getNewEMail() const
{
    return m_NewEMail;
}

void CEventUserDataChangedOptData::setNewEMail(const QString& newEMail)
{
    m_NewEMail = newEMail;
}
