#include "dbapi/CDBVersionEntry.h"

#include "misc/dateTimeFromMSecs.h"

CDBVersionEntry::CDBVersionEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_FileID(QVariant(QVariant::UInt))
    , m_CreatorID(QVariant(QVariant::ByteArray))
    , m_GlobalID(QVariant(QVariant::ByteArray))
    , m_Created(QVariant(QVariant::Double))
    , m_TrashTime(QVariant(QVariant::Double))
    , m_Size(QVariant(QVariant::LongLong))
    , m_ArchiveSize(QVariant(qlonglong(-1)))
    , m_VersionNo(QVariant(QVariant::UInt))
    , m_Flags(QVariant(QVariant::UInt))
    , m_AddedToSpace(QVariant(QVariant::Double))
    , m_Fingerprint(QVariant(QVariant::ByteArray))
    , m_ArchiveFingerprint(QVariant(QVariant::ByteArray))
    , m_ArchiveTime(QVariant(QVariant::DateTime))
    , m_DeleterID(QVariant(QVariant::ByteArray))
{
}

CDBVersionEntry::CDBVersionEntry(const CDBVersionEntry& other)
    : Policy::SafeCloneable<CDBVersionEntry, CDBEntry>(other)
    , m_ID(other.m_ID)
    , m_SpaceID(other.m_SpaceID)
    , m_FileID(other.m_FileID)
    , m_CreatorID(other.m_CreatorID)
    , m_GlobalID(other.m_GlobalID)
    , m_Created(other.m_Created)
    , m_TrashTime(other.m_TrashTime)
    , m_Size(other.m_Size)
    , m_ArchiveSize(other.m_ArchiveSize)
    , m_VersionNo(other.m_VersionNo)
    , m_Flags(other.m_Flags)
    , m_AddedToSpace(other.m_AddedToSpace)
    , m_Fingerprint(QVariant(other.m_Fingerprint.toByteArray()))
    , m_ArchiveFingerprint(QVariant(other.m_ArchiveFingerprint.toByteArray()))
    , m_ArchiveTime(QVariant(other.m_ArchiveTime.toDateTime()))
    , m_DeleterID(QVariant(other.m_DeleterID.toByteArray()))
{
}

CDBVersionEntry& CDBVersionEntry::operator=(const CDBVersionEntry& other)
{
    if (this != &other) {
        m_ID = other.m_ID;
        m_SpaceID = other.m_SpaceID;
        m_FileID = other.m_FileID;
        m_CreatorID = other.m_CreatorID;
        m_GlobalID = other.m_GlobalID;
        m_Created = other.m_Created;
        m_TrashTime = other.m_TrashTime;
        m_Size = other.m_Size;
        m_ArchiveSize = other.m_ArchiveSize;
        m_VersionNo = other.m_VersionNo;
        m_Flags = other.m_Flags;
        m_AddedToSpace = other.m_AddedToSpace;
        m_Fingerprint = QVariant(other.m_Fingerprint.toByteArray());
        m_ArchiveFingerprint = QVariant(other.m_ArchiveFingerprint.toByteArray());
        m_ArchiveTime = QVariant(other.m_ArchiveTime.toDateTime());
        m_DeleterID = QVariant(other.m_DeleterID.toByteArray());
    }
    return *this;
}

CDBVersionEntry::~CDBVersionEntry() = default;

namespace
{
// A global ID as the log shows it: its bytes as Latin-1 text up to the first zero byte.
QString idText(const QVariant& value)
{
    const QByteArray bytes = value.toByteArray();
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QString timeText(const QVariant& value)
{
    return dateTimeFromMSecs(value.toDouble()).toString(Qt::TextDate);
}
} // namespace

QString CDBVersionEntry::toString() const
{
    const quint32 flags = m_Flags.toUInt();
    QString flagNames;
    if (flags & 2u)
        flagNames += QStringLiteral("Deleted");
    if (flags & 4u)
        flagNames += QStringLiteral("Compressed");
    if (flags & 8u)
        flagNames += QStringLiteral("Archived");
    if (flags & 16u)
        flagNames += QStringLiteral("Corrupted");
    // Built by concatenation so that a value holding "%n" cannot disturb the others.
    return QStringLiteral("Version: ID=") + QString::number(m_ID.toUInt()) + QStringLiteral(" GlobalID=") +
           idText(m_GlobalID) + QStringLiteral(" File=") + QString::number(m_FileID.toUInt()) +
           QStringLiteral(" Flags=") + flagNames + QStringLiteral(" Size=") + QString::number(m_Size.toLongLong()) +
           QStringLiteral(" Number=") + QString::number(m_VersionNo.toInt()) + QStringLiteral(" Created=") +
           timeText(m_Created) + QStringLiteral(" Creator=") + idText(m_CreatorID) +
           QStringLiteral(" AddedToSpace=") + timeText(m_AddedToSpace) + QStringLiteral(" Hash=") +
           QString::fromLatin1(m_Fingerprint.toByteArray().toHex());
}
