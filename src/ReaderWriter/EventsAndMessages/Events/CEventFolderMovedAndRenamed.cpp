#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFolderMovedAndRenamed::CEventFolderMovedAndRenamed(QObject* parent)
    : CEventFolderMoved(parent)
{
}

CEventFolderMovedAndRenamed::CEventFolderMovedAndRenamed(const CEventFolderMovedAndRenamed& other)
    : CEventFolderMoved(other)
    , m_NewName(other.m_NewName)
{
}

CEventFolderMovedAndRenamed* CEventFolderMovedAndRenamed::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFolderMovedAndRenamed(*this);
}

QDataStream& CEventFolderMovedAndRenamed::serializeObject(QDataStream& stream)
{
    CEventFolderMoved::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewName));
    return stream;
}

QDataStream& CEventFolderMovedAndRenamed::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventFolderMoved::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewName = codec.readValue(stream).toString();
    return stream;
}

void CEventFolderMovedAndRenamed::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    const quint8 baseCode = CEventFolderMoved::kClassType;
    visitor->beginObject(&baseCode);
    CEventFolderMoved::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newName"), QVariant(m_NewName), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

QString CEventFolderMovedAndRenamed::getNewName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewName;
}

void CEventFolderMovedAndRenamed::setNewName(const QString& newName)
{
    QMutexLocker locker(&m_Mutex);
    m_NewName = newName;
}
