#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <array>
#include <limits>
#include <memory>
#include <type_traits>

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
#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileModified.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceUpdateVersion.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUploadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserDataChangedOptData.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserLeaves.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaData.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaDataBulk.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "threading/logging/createLogStream.h"

namespace
{
enum TValueTag : quint8
{
    eTagInt = 1,
    eTagUInt = 2,
    eTagLongLong = 4,
    eTagBool = 6,
    eTagString = 8,
    eTagByteArray = 9,
    eTagDateTime = 10,
    eTagList = 11,
    eTagStringList = 12
};

// The smallest encoding of one list element: a variant's type id and null flag
// (plus at least one byte of value), and a string's length.
constexpr qint64 kMinVariantElementSize = 5;
constexpr qint64 kMinStringElementSize = 4;

// The bytes the stream can still deliver, or -1 where the device cannot tell.
qint64 bytesLeft(const QDataStream& stream)
{
    const QIODevice* device = stream.device();
    if (!device || device->isSequential())
        return -1;
    return device->bytesAvailable();
}

// A list count is checked against the bytes left before anything is allocated:
// a corrupt or hostile count must never become an allocation.
quint32 readListCount(QDataStream& stream, qint64 minElementSize)
{
    quint32 count = 0;
    stream >> count;
    const qint64 left = bytesLeft(stream);
    if (left >= 0 && static_cast<qint64>(count) > left / minElementSize)
        raiseCDeserializeException(__func__, __LINE__, "List count exceeds the stream!", "Corrupt Stream");
    return count;
}

// The element types a list value may hold: plain values only, so that no
// container, user type or nesting can come out of a stream.
bool isListElementType(int type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

template <typename T>
QVariant readPlain(QDataStream& stream)
{
    T value {};
    stream >> value;
    return QVariant::fromValue(value);
}

// One element of a list value in the variant form of the Qt 4 stream format.
QVariant readListElement(QDataStream& stream)
{
    quint32 type = 0;
    qint8 isNull = 0;
    stream >> type >> isNull;
    Q_UNUSED(isNull);
    if (!isListElementType(static_cast<int>(type)))
        raiseCDeserializeException(__func__, __LINE__, "BaseType is not registered!", "Unknown Basetype");
    switch (type) {
    case QMetaType::Bool:
        return readPlain<bool>(stream);
    case QMetaType::Int:
        return readPlain<qint32>(stream);
    case QMetaType::UInt:
        return readPlain<quint32>(stream);
    case QMetaType::LongLong:
        return readPlain<qint64>(stream);
    case QMetaType::ULongLong:
        return readPlain<quint64>(stream);
    case QMetaType::Double:
        return readPlain<double>(stream);
    case QMetaType::QString:
        return readPlain<QString>(stream);
    case QMetaType::QByteArray:
        return readPlain<QByteArray>(stream);
    case QMetaType::QDateTime:
        return readPlain<QDateTime>(stream);
    default: {
        // An invalid variant carries an empty string in this format.
        QString placeholder;
        stream >> placeholder;
        return QVariant();
    }
    }
}

QVariantList readVariantList(QDataStream& stream)
{
    const quint32 count = readListCount(stream, kMinVariantElementSize);
    QVariantList list;
    for (quint32 i = 0; i < count; ++i) {
        QVariant element = readListElement(stream);
        if (stream.status() != QDataStream::Ok) {
            // As Qt's own list reader: a list cut short by the end of the stream is dropped.
            list.clear();
            break;
        }
        list.append(element);
    }
    return list;
}

QStringList readStringList(QDataStream& stream)
{
    const quint32 count = readListCount(stream, kMinStringElementSize);
    QStringList list;
    for (quint32 i = 0; i < count; ++i) {
        QString element;
        stream >> element;
        if (stream.status() != QDataStream::Ok) {
            list.clear();
            break;
        }
        list.append(element);
    }
    return list;
}

bool isAccepted(quint8 classCode, ASerializeFactory::TClassFamily accepted)
{
    switch (accepted) {
    case ASerializeFactory::eFileInfoClass:
        return classCode == CEventFileInfo::kClassType;
    case ASerializeFactory::eEventClass:
        return ASerializeFactory::isEventClass(classCode);
    case ASerializeFactory::eAnyClass:
        break;
    }
    return true;
}
} // namespace

void ASerializeFactory::prepareStream(QDataStream& stream)
{
    if (stream.version() != QDataStream::Qt_4_8)
        stream.setVersion(QDataStream::Qt_4_8);
    if (stream.byteOrder() != QDataStream::BigEndian)
        stream.setByteOrder(QDataStream::BigEndian);
}

QDataStream& ASerializeFactory::writeValue(QDataStream& stream, const QVariant& value)
{
    prepareStream(stream);
    switch (value.userType()) {
    case QMetaType::Bool:
        stream << static_cast<quint8>(kValueTagBase | eTagBool) << value.toBool();
        break;
    case QMetaType::Int:
        stream << static_cast<quint8>(kValueTagBase | eTagInt) << static_cast<qint32>(value.toInt());
        break;
    case QMetaType::UInt:
        stream << static_cast<quint8>(kValueTagBase | eTagUInt) << static_cast<qint32>(value.toUInt());
        break;
    case QMetaType::LongLong:
        stream << static_cast<quint8>(kValueTagBase | eTagLongLong) << static_cast<qint64>(value.toLongLong());
        break;
    case QMetaType::QString:
        stream << static_cast<quint8>(kValueTagBase | eTagString) << value.toString();
        break;
    case QMetaType::QByteArray:
        stream << static_cast<quint8>(kValueTagBase | eTagByteArray) << value.toByteArray();
        break;
    case QMetaType::QDateTime:
        stream << static_cast<quint8>(kValueTagBase | eTagDateTime) << value.toDateTime();
        break;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (const QVariant& element : list) {
            if (!isListElementType(element.userType()))
                raiseCDeserializeException(__func__, __LINE__, "BaseType is not registered!", "Unknown Basetype");
        }
        stream << static_cast<quint8>(kValueTagBase | eTagList) << static_cast<qint32>(list.size());
        for (const QVariant& element : list)
            stream << element;
        break;
    }
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        stream << static_cast<quint8>(kValueTagBase | eTagStringList) << static_cast<qint32>(list.size());
        for (const QString& element : list)
            stream << element;
        break;
    }
    default:
        raiseCDeserializeException(__func__, __LINE__, "BaseType is not registered!", "Unknown Basetype");
    }
    return stream;
}

QDataStream& ASerializeFactory::writeObject(QDataStream& stream, ISerializable* object)
{
    prepareStream(stream);
    if (!object) {
        stream << static_cast<qint32>(-1) << kNullMarker << kObjectEnd;
        return stream;
    }
    stream << static_cast<qint32>(object->getVersion()) << kObjectMarker << object->getClassType();
    object->serializeObject(stream);
    stream << kObjectEnd;
    return stream;
}

QDataStream& ASerializeFactory::serializeToStream(QDataStream& stream, ISerializable* object)
{
    return writeObject(stream, object);
}

bool ASerializeFactory::serializeToByteArray(ISerializable* object, QByteArray* array)
{
    if (!array)
        return false;
    QDataStream stream(array, QIODevice::WriteOnly);
    prepareStream(stream);
    writeObject(stream, object);
    return true;
}

ISerializable* ASerializeFactory::deserializeFromByteArray(const QByteArray& array)
{
    QDataStream stream(array);
    prepareStream(stream);
    return getClassInstance(stream);
}

bool ASerializeFactory::getBaseType(QDataStream& stream, QVariant& value)
{
    prepareStream(stream);
    value = QVariant();
    quint8 tag = 0;
    stream >> tag;
    if ((tag & 0xE0) != kValueTagBase)
        return true;
    switch (tag & 0x1F) {
    case eTagInt: {
        qint32 number = 0;
        stream >> number;
        value = QVariant(static_cast<int>(number));
        break;
    }
    case eTagUInt: {
        qint32 number = 0;
        stream >> number;
        value = QVariant(static_cast<uint>(number));
        break;
    }
    case eTagLongLong: {
        qint64 number = 0;
        stream >> number;
        value = QVariant(static_cast<qlonglong>(number));
        break;
    }
    case eTagBool: {
        bool flag = false;
        stream >> flag;
        value = QVariant(flag);
        break;
    }
    case eTagString: {
        QString text;
        stream >> text;
        value = QVariant(text);
        break;
    }
    case eTagByteArray: {
        QByteArray bytes;
        stream >> bytes;
        value = QVariant(bytes);
        break;
    }
    case eTagDateTime: {
        QDateTime time;
        stream >> time;
        value = QVariant(time);
        break;
    }
    case eTagList:
        value = QVariant(readVariantList(stream));
        break;
    case eTagStringList:
        value = QVariant(readStringList(stream));
        break;
    default:
        raiseCDeserializeException(__func__, __LINE__, "BaseType is not registered!", "Unknown Basetype");
    }
    // Qt marks a value it cannot take as corrupt (a string of an odd byte length).
    if (stream.status() == QDataStream::ReadCorruptData)
        raiseCDeserializeException(__func__, __LINE__, "Corrupt value in stream!", "Corrupt Stream");
    return true;
}

QVariant ASerializeFactory::readValue(QDataStream& stream)
{
    QVariant value;
    getBaseType(stream, value);
    return value;
}

ISerializable* ASerializeFactory::getClassInstance(QDataStream& stream)
{
    return getClassInstance(stream, eAnyClass);
}

ISerializable* ASerializeFactory::getClassInstance(QDataStream& stream, TClassFamily accepted)
{
    prepareStream(stream);
    qint32 version = 0;
    quint8 marker = 0;
    stream >> version >> marker;
    if (version == -1 && marker == kNullMarker) {
        quint8 end = 0;
        stream >> end;
        return nullptr;
    }
    quint8 classCode = 0;
    stream >> classCode;
    // A frame, a class or a class version this reader does not know is what a
    // newer client writes; everything else that fails below is damage.
    if ((marker & 0xE0) != 0x40)
        raiseNewerFormatException(__func__, __LINE__, "stream is newer version. need update", "Update Parser");
    if (!isCreatableClass(classCode))
        raiseNewerFormatException(__func__, __LINE__, "Parsed ClassType is not registered!", "Unknown Classtype");
    // Only a file information record may stand inside an event and only an event
    // inside a message, so a stream cannot nest objects without bound.
    if (!isAccepted(classCode, accepted))
        raiseCDeserializeException(__func__, __LINE__, "Parsed ClassType is not expected here!",
                                   "Unexpected Classtype");
    std::unique_ptr<ISerializable, void (*)(ISerializable*)> object(createClassInstance(classCode), &disposeObject);
    if (object->setStreamVersion(version) < 0)
        raiseNewerFormatException(__func__, __LINE__, "stream is newer version. need update", "Update Parser");
    object->deSerializeObject(stream, static_cast<quint8>(version & 0xFF));
    quint8 end = 0;
    stream >> end;
    if (end != kObjectEnd) {
        KL_CRITICAL << "maybe scrambled stream, no class end byte found at end of restore";
    }
    return object.release();
}

int ASerializeFactory::versionDistance(int classVersion, int streamVersion)
{
    const qint64 distance = static_cast<qint64>(classVersion) - static_cast<qint64>(streamVersion);
    return static_cast<int>(qBound<qint64>(std::numeric_limits<int>::min(), distance, std::numeric_limits<int>::max()));
}

void ASerializeFactory::disposeObject(ISerializable* object)
{
    if (!object)
        return;
    // Events die by their holder count; everything else is owned plainly.
    if (IGuardedEmit* guarded = dynamic_cast<IGuardedEmit*>(object))
        IGuardedEmit::releaseConnection(guarded);
    else
        delete object;
}

namespace
{
// The row of a class code in the table of class codes, with the family of its class.
struct TClassRow
{
    bool assigned = false;
    bool createdWhenRead = false;
    bool event = false;
    bool clientMessage = false;
    ISerializable* (*create)() = nullptr;
};

template <class TClass>
ISerializable* createObject()
{
    return new TClass();
}

const TClassRow& classRow(quint8 classCode)
{
    static const std::array<TClassRow, 256> rows = [] {
        std::array<TClassRow, 256> table {};
#define KL_CLASS_ROW(Code, ClassName, Version, CreatedWhenRead)                                                        \
    table[Code] = {true, CreatedWhenRead, std::is_base_of<AEvent, ClassName>::value,                                   \
                   std::is_base_of<AClientMessage, ClassName>::value, &createObject<ClassName>};
        KL_CLASS_CODES(KL_CLASS_ROW)
#undef KL_CLASS_ROW
        return table;
    }();
    return rows[classCode];
}
} // namespace

bool ASerializeFactory::isEventClass(quint8 classCode)
{
    return isCreatableClass(classCode) && classRow(classCode).event;
}

bool ASerializeFactory::isClientMessageClass(quint8 classCode)
{
    return isCreatableClass(classCode) && classRow(classCode).clientMessage;
}

bool ASerializeFactory::isCreatableClass(quint8 classCode)
{
    return classRow(classCode).assigned && classRow(classCode).createdWhenRead;
}

ISerializable* ASerializeFactory::createClassInstance(quint8 classCode)
{
    return isCreatableClass(classCode) ? classRow(classCode).create() : nullptr;
}
