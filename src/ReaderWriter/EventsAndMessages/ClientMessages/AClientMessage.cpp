#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"

#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileModified.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileMoved.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageMakeVersionCurrent.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageSpaceRename.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageSpaceUpdateVersion.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserDataChangedRights.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserInvite.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserJoined.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserKicked.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserLeaves.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserMarker.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserMetaData.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserMetaDataBulk.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUserOptDataChanged.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionDeleted.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionMetaCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

namespace
{
using TMake = AClientMessage* (*)(const QString& globalId, int number, quint32 relatedSpace, QObject* parent);

template <typename TMessage>
AClientMessage* make(const QString& globalId, int number, quint32 relatedSpace, QObject* parent)
{
    return new TMessage(globalId, number, relatedSpace, parent);
}

struct TCarrier
{
    quint8 eventCode;
    TMake make;
};

template <typename TEvent, typename TMessage>
constexpr TCarrier carrier()
{
    return {TClassCode<TEvent>::kCode, &make<TMessage>};
}

// The message class that carries each kind of event that travels to other members.
const TCarrier kCarriers[] = {
    carrier<CEventFileCreated, CClientMessageFileCreated>(),
    carrier<CEventFileDeleted, CClientMessageFileDeleted>(),
    carrier<CEventFileModified, CClientMessageFileModified>(),
    carrier<CEventFileRenamed, CClientMessageFileRenamed>(),
    carrier<CEventFileUndeleted, CClientMessageFileUndeleted>(),
    carrier<CEventFileMoved, CClientMessageFileMoved>(),
    carrier<CEventFileMovedAndRenamed, CClientMessageFileMovedAndRenamed>(),
    carrier<CEventFolderCreated, CClientMessageFolderCreated>(),
    carrier<CEventFolderDeleted, CClientMessageFolderDeleted>(),
    carrier<CEventFolderRenamed, CClientMessageFolderRenamed>(),
    carrier<CEventFolderMoved, CClientMessageFolderMoved>(),
    carrier<CEventFolderMovedAndRenamed, CClientMessageFolderMovedAndRenamed>(),
    carrier<CEventUserJoined, CClientMessageUserJoined>(),
    carrier<CEventUserInvite, CClientMessageUserInvite>(),
    carrier<CEventUserLeaves, CClientMessageUserLeaves>(),
    carrier<CEventUserMarker, CClientMessageUserMarker>(),
    carrier<CEventUserKicked, CClientMessageUserKicked>(),
    carrier<CEventUserRightsChanged, CClientMessageUserDataChangedRights>(),
    carrier<CEventUserDataChangedOptData, CClientMessageUserOptDataChanged>(),
    carrier<CEventVersionCreated, CClientMessageVersionCreated>(),
    carrier<CEventVersionDeleted, CClientMessageVersionDeleted>(),
    carrier<CEventFileDeletedFinally, CClientMessageFileDeletedFinally>(),
    carrier<CEventFirstFileCreated, CClientMessageFirstFileCreated>(),
    carrier<CEventVersionNewMeta, CClientMessageVersionMetaCreated>(),
    carrier<CEventVersionCreatedResolvingConflict, CClientMessageResolvingConflict>(),
    carrier<CEventVersionConflictIgnored, CClientMessageVersionConflictIgnored>(),
    carrier<CEventVersionMakeCurrent, CClientMessageMakeVersionCurrent>(),
    carrier<CEventUserMetaData, CClientMessageUserMetaData>(),
    carrier<CEventUserMetaDataBulk, CClientMessageUserMetaDataBulk>(),
    carrier<CEventFileRecoveredFromTrash, CClientMessageFileRecoveredFromTrash>(),
    carrier<CEventSpaceUpdateVersion, CClientMessageSpaceUpdateVersion>(),
    carrier<CEventSpaceRenamed, CClientMessageSpaceRename>(),
};
} // namespace

AClientMessage::AClientMessage(const QString& globalId, int number, quint32 relatedSpace, QObject* parent)
    : QObject(parent)
    , m_RelatedSpace(relatedSpace)
{
    setExtendedGlobalID(globalId, number);
}

AClientMessage::AClientMessage(QObject* parent)
    : QObject(parent)
{
}

AClientMessage::AClientMessage(const AClientMessage& other)
    : QObject(nullptr)
    , ISerializable(other)
    , m_ExtendedGlobalId(other.m_ExtendedGlobalId)
    , m_RelatedSpace(other.m_RelatedSpace)
    , m_RelatedEvent(other.m_RelatedEvent ? other.m_RelatedEvent->clone() : nullptr)
    , m_BlobFlag(other.m_BlobFlag)
{
}

AClientMessage::~AClientMessage()
{
    IGuardedEmit::releaseConnection(m_RelatedEvent);
}

AClientMessage* AClientMessage::createFromEvent(AEvent* event, const QString& globalId, int number, QObject* parent)
{
    if (!event)
        return nullptr;
    const quint8 code = event->getClassType();
    for (const TCarrier& carrier : kCarriers) {
        if (carrier.eventCode == code) {
            AClientMessage* message = carrier.make(globalId, number, event->getSpaceID(), parent);
            message->setRelatedEvent(event->clone());
            return message;
        }
    }
    // Internal and error events never leave this machine.
    return nullptr;
}

quint8 AClientMessage::getClassType() const
{
    throw "base! instantiate subclass!";
}

int AClientMessage::getVersion() const
{
    return 1;
}

int AClientMessage::setStreamVersion(int streamVersion)
{
    return ASerializeFactory::versionDistance(getVersion(), streamVersion);
}

QDataStream& AClientMessage::serializeObject(QDataStream& stream)
{
    ASerializeFactory codec;
    codec.writeObject(stream, m_RelatedEvent);
    codec.writeValue(stream, QVariant(m_ExtendedGlobalId));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_RelatedSpace)));
    codec.writeValue(stream, QVariant(static_cast<int>(m_BlobFlag)));
    return stream;
}

QDataStream& AClientMessage::deSerializeObject(QDataStream& stream, quint8 /*version*/)
{
    ASerializeFactory codec;
    // Only an event may stand here; anything else is refused by the codec.
    ISerializable* nested = codec.getClassInstance(stream, ASerializeFactory::eEventClass);
    if (nested)
        setRelatedEvent(static_cast<AEvent*>(nested));
    m_ExtendedGlobalId = codec.readValue(stream).toString();
    m_RelatedSpace = codec.readValue(stream).toUInt();
    m_BlobFlag = static_cast<quint8>(codec.readValue(stream).toUInt() & 0xFF);
    return stream;
}

void AClientMessage::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->visitObject(m_RelatedEvent);
    visitor->writeValue(QStringLiteral("extendedGlobalId"), QVariant(m_ExtendedGlobalId),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("relatedSpace"), QVariant(static_cast<uint>(m_RelatedSpace)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("blobFlag"), QVariant(static_cast<int>(m_BlobFlag)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

QString AClientMessage::setExtendedGlobalID(const QString& globalId, int number)
{
    m_ExtendedGlobalId = globalId + QLatin1Char('_') + QString::number(number);
    return m_ExtendedGlobalId;
}

bool AClientMessage::hasBlob() const
{
    return false;
}

unsigned int AClientMessage::getSpaceID() const
{
    return m_RelatedSpace;
}

void AClientMessage::setRelatedEvent(AEvent* event)
{
    if (event == m_RelatedEvent)
        return;
    IGuardedEmit::releaseConnection(m_RelatedEvent);
    m_RelatedEvent = event;
}
