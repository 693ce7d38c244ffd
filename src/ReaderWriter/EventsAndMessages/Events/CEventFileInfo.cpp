#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CFieldTable.h"
#include "socketApi/CSerializeXmlFactory.h"

const CFieldTable<CEventFileInfo>& CEventFileInfo::fields()
{
    static const CFieldTable<CEventFileInfo> table({
        {&CEventFileInfo::m_Compressed, "compressed"},
        {&CEventFileInfo::m_Crypted, "crypted"},
        {&CEventFileInfo::m_FilePath, "filePath"},
        {&CEventFileInfo::m_FileName, "fileName"},
        {&CEventFileInfo::m_FileSize, "fileSize"},
        {&CEventFileInfo::m_FileAttributes, "fileAttributes", CSerializeXmlFactory::eInternalValue},
        {&CEventFileInfo::m_FileTimeStamp, "fileTimeStamp"},
        {&CEventFileInfo::m_ModificationTimeStamp, "modificationTimeStamp"},
        {&CEventFileInfo::m_Platform, "platform", CSerializeXmlFactory::eInternalValue},
        {&CEventFileInfo::m_ArchiveSize, "archiveSize", CSerializeXmlFactory::eInternalValue},
        {&CEventFileInfo::m_ArchiveSizeInBytes, "archiveSizeInBytes"},
        {&CEventFileInfo::m_FingerPrintMD5, "fingerPrintMD5"},
        {&CEventFileInfo::m_FilePermissions, "filePermissions", CSerializeXmlFactory::eInternalValue},
    });
    return table;
}

QDataStream& CEventFileInfo::serializeObject(QDataStream& stream)
{
    fields().write(stream, *this);
    return stream;
}

QDataStream& CEventFileInfo::deSerializeObject(QDataStream& stream, quint8 /*version*/)
{
    ASerializeFactory codec;
    const quint32 version = m_StreamVersion;
    m_Compressed = codec.readValue(stream).toBool();
    m_Crypted = codec.readValue(stream).toBool();
    m_FilePath = codec.readValue(stream).toString();
    m_FileName = codec.readValue(stream).toString();
    const QVariant size = codec.readValue(stream);
    m_FileSize = version <= 1 ? static_cast<qint64>(size.toUInt()) : static_cast<qint64>(size.toLongLong());
    // Before version 4 this place held a value that is no longer used.
    const QVariant attributes = codec.readValue(stream);
    m_FileAttributes = version >= 4 ? attributes.toUInt() : 0;
    m_FileTimeStamp = codec.readValue(stream).toDateTime();
    m_ModificationTimeStamp = codec.readValue(stream).toDateTime();
    m_Platform = codec.readValue(stream).toInt();
    m_ArchiveSize = codec.readValue(stream).toLongLong();
    if (version < 2)
        return stream;
    m_ArchiveSizeInBytes = codec.readValue(stream).toLongLong();
    if (version < 3)
        return stream;
    m_FingerPrintMD5 = codec.readValue(stream).toByteArray();
    if (version == 4)
        m_FilePermissions = codec.readValue(stream).toUInt();
    return stream;
}

int CEventFileInfo::setStreamVersion(int streamVersion)
{
    m_StreamVersion = static_cast<quint32>(streamVersion);
    return ASerializeFactory::versionDistance(kVersion, streamVersion);
}

void CEventFileInfo::serializeXml(CSerializeXmlFactory* visitor)
{
    if (visitor)
        fields().handOver(visitor, *this, QString());
}
