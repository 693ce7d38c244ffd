#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

QDataStream& CEventFileInfo::serializeObject(QDataStream& stream)
{
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_Compressed));
    codec.writeValue(stream, QVariant(m_Crypted));
    codec.writeValue(stream, QVariant(m_FilePath));
    codec.writeValue(stream, QVariant(m_FileName));
    codec.writeValue(stream, QVariant(static_cast<qlonglong>(m_FileSize)));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_FileAttributes)));
    codec.writeValue(stream, QVariant(m_FileTimeStamp));
    codec.writeValue(stream, QVariant(m_ModificationTimeStamp));
    codec.writeValue(stream, QVariant(static_cast<int>(m_Platform)));
    codec.writeValue(stream, QVariant(static_cast<qlonglong>(m_ArchiveSize)));
    codec.writeValue(stream, QVariant(static_cast<qlonglong>(m_ArchiveSizeInBytes)));
    codec.writeValue(stream, QVariant(m_FingerPrintMD5));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_FilePermissions)));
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
    if (!visitor)
        return;
    const QString none;
    visitor->writeValue(QStringLiteral("compressed"), QVariant(m_Compressed), CSerializeXmlFactory::ePlainValue, none,
                        none);
    visitor->writeValue(QStringLiteral("crypted"), QVariant(m_Crypted), CSerializeXmlFactory::ePlainValue, none, none);
    visitor->writeValue(QStringLiteral("filePath"), QVariant(m_FilePath), CSerializeXmlFactory::ePlainValue, none,
                        none);
    visitor->writeValue(QStringLiteral("fileName"), QVariant(m_FileName), CSerializeXmlFactory::ePlainValue, none,
                        none);
    visitor->writeValue(QStringLiteral("fileSize"), QVariant(static_cast<qlonglong>(m_FileSize)),
                        CSerializeXmlFactory::ePlainValue, none, none);
    visitor->writeValue(QStringLiteral("fileAttributes"), QVariant(static_cast<uint>(m_FileAttributes)),
                        CSerializeXmlFactory::eInternalValue, none, none);
    visitor->writeValue(QStringLiteral("fileTimeStamp"), QVariant(m_FileTimeStamp), CSerializeXmlFactory::ePlainValue,
                        none, none);
    visitor->writeValue(QStringLiteral("modificationTimeStamp"), QVariant(m_ModificationTimeStamp),
                        CSerializeXmlFactory::ePlainValue, none, none);
    visitor->writeValue(QStringLiteral("platform"), QVariant(static_cast<int>(m_Platform)),
                        CSerializeXmlFactory::eInternalValue, none, none);
    visitor->writeValue(QStringLiteral("archiveSize"), QVariant(static_cast<qlonglong>(m_ArchiveSize)),
                        CSerializeXmlFactory::eInternalValue, none, none);
    visitor->writeValue(QStringLiteral("archiveSizeInBytes"), QVariant(static_cast<qlonglong>(m_ArchiveSizeInBytes)),
                        CSerializeXmlFactory::ePlainValue, none, none);
    visitor->writeValue(QStringLiteral("fingerPrintMD5"), QVariant(m_FingerPrintMD5), CSerializeXmlFactory::ePlainValue,
                        none, none);
    visitor->writeValue(QStringLiteral("filePermissions"), QVariant(static_cast<uint>(m_FilePermissions)),
                        CSerializeXmlFactory::eInternalValue, none, none);
}
