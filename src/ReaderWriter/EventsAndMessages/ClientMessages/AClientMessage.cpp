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
template <typename TMessage>
AClientMessage* make(const QString& globalId, int number, quint32 relatedSpace, QObject* parent)
{
    return new TMessage(globalId, number, relatedSpace, parent);
}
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
    const quint32 space = event->getSpaceID();
    AClientMessage* message = nullptr;
    // clang-format off
    switch (event->getClassType()) {
    case 1: message = make<CClientMessageFileCreated>(globalId, number, space, parent); break;
    case 2: message = make<CClientMessageFileDeleted>(globalId, number, space, parent); break;
    case 3: message = make<CClientMessageFileModified>(globalId, number, space, parent); break;
    case 4: message = make<CClientMessageFileRenamed>(globalId, number, space, parent); break;
    case 5: message = make<CClientMessageFileUndeleted>(globalId, number, space, parent); break;
    case 6: message = make<CClientMessageFileMoved>(globalId, number, space, parent); break;
    case 7: message = make<CClientMessageFileMovedAndRenamed>(globalId, number, space, parent); break;
    case 8: message = make<CClientMessageFolderCreated>(globalId, number, space, parent); break;
    case 9: message = make<CClientMessageFolderDeleted>(globalId, number, space, parent); break;
    case 10: message = make<CClientMessageFolderRenamed>(globalId, number, space, parent); break;
    case 11: message = make<CClientMessageFolderMoved>(globalId, number, space, parent); break;
    case 12: message = make<CClientMessageFolderMovedAndRenamed>(globalId, number, space, parent); break;
    case 13: message = make<CClientMessageUserJoined>(globalId, number, space, parent); break;
    case 14: message = make<CClientMessageUserInvite>(globalId, number, space, parent); break;
    case 15: message = make<CClientMessageUserLeaves>(globalId, number, space, parent); break;
    case 16: message = make<CClientMessageUserMarker>(globalId, number, space, parent); break;
    case 17: message = make<CClientMessageUserKicked>(globalId, number, space, parent); break;
    case 18: message = make<CClientMessageUserDataChangedRights>(globalId, number, space, parent); break;
    case 19: message = make<CClientMessageUserOptDataChanged>(globalId, number, space, parent); break;
    case 20: message = make<CClientMessageVersionCreated>(globalId, number, space, parent); break;
    case 21: message = make<CClientMessageVersionDeleted>(globalId, number, space, parent); break;
    case 22: message = make<CClientMessageFileDeletedFinally>(globalId, number, space, parent); break;
    case 23: message = make<CClientMessageFirstFileCreated>(globalId, number, space, parent); break;
    case 24: message = make<CClientMessageVersionMetaCreated>(globalId, number, space, parent); break;
    case 25: message = make<CClientMessageResolvingConflict>(globalId, number, space, parent); break;
    case 26: message = make<CClientMessageVersionConflictIgnored>(globalId, number, space, parent); break;
    case 62: message = make<CClientMessageMakeVersionCurrent>(globalId, number, space, parent); break;
    case 64: message = make<CClientMessageUserMetaData>(globalId, number, space, parent); break;
    case 66: message = make<CClientMessageUserMetaDataBulk>(globalId, number, space, parent); break;
    case 69: message = make<CClientMessageFileRecoveredFromTrash>(globalId, number, space, parent); break;
    case 72: message = make<CClientMessageSpaceUpdateVersion>(globalId, number, space, parent); break;
    case 74: message = make<CClientMessageSpaceRename>(globalId, number, space, parent); break;
    default:
        // Internal and error events never leave this machine.
        return nullptr;
    }
    // clang-format on
    message->setRelatedEvent(event->clone());
    return message;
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
