#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/CClassCodes.h"
#include "ReaderWriter/EventsAndMessages/ISerializable.h"

template <class TOwner>
class CFieldTable;

// The metadata of one file or version inside an event: path and name, size, time
// stamps, the archived blob's size, the content fingerprint, attributes and
// permissions. It has no lock of its own: it is always reached through its event,
// whose mutex guards it.
class CEventFileInfo : public ISerializable
{
public:
    static constexpr quint8 kClassType = TClassCode<CEventFileInfo>::kCode;
    static constexpr int kVersion = TClassCode<CEventFileInfo>::kVersion;

    CEventFileInfo() = default;
    CEventFileInfo(const CEventFileInfo& other) = default;
    CEventFileInfo& operator=(const CEventFileInfo& other) = default;
    ~CEventFileInfo() override = default;

    QDataStream& serializeObject(QDataStream& stream) override;
    // Reads the layouts of versions 1 to 4.
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    int setStreamVersion(int streamVersion) override;
    unsigned int getSpaceID() const override { return 0; }
    void serializeXml(CSerializeXmlFactory* visitor) override;
    // The record holds no machine-local id.
    virtual void clearLocalIDs() { }

    bool isCompressed() const { return m_Compressed; }
    void setCompressed(bool compressed) { m_Compressed = compressed; }
    bool isCrypted() const { return m_Crypted; }
    QString getFilePath() const { return m_FilePath; }
    void setFilePath(const QString& filePath) { m_FilePath = filePath; }
    QString getFileName() const { return m_FileName; }
    void setFileName(const QString& fileName) { m_FileName = fileName; }
    qint64 getFileSize() const { return m_FileSize; }
    void setFileSize(qint64 fileSize) { m_FileSize = fileSize; }
    quint32 getFileAttributes() const { return m_FileAttributes; }
    void setFileAttributes(quint32 fileAttributes) { m_FileAttributes = fileAttributes; }
    quint32 getFilePermissions() const { return m_FilePermissions; }
    void setFilePermissions(quint32 filePermissions) { m_FilePermissions = filePermissions; }
    QDateTime getFileTimeStamp() const { return m_FileTimeStamp; }
    void setFileTimeStamp(const QDateTime& fileTimeStamp) { m_FileTimeStamp = fileTimeStamp; }
    QDateTime getModificationTimeStamp() const { return m_ModificationTimeStamp; }
    void setModificationTimeStamp(const QDateTime& timeStamp) { m_ModificationTimeStamp = timeStamp; }
    qint32 getPlatform() const { return m_Platform; }
    void setPlatform(qint32 platform) { m_Platform = platform; }
    // In kibibytes: the byte size divided by 1024, and 1 for a blob of 1 to 1023 bytes.
    qint64 getArchiveSize() const { return m_ArchiveSize; }
    void setArchiveSize(qint64 archiveSize) { m_ArchiveSize = archiveSize; }
    // -1 while unknown.
    qint64 getArchiveSizeInBytes() const { return m_ArchiveSizeInBytes; }
    void setArchiveSizeInBytes(qint64 archiveSizeInBytes) { m_ArchiveSizeInBytes = archiveSizeInBytes; }
    const QByteArray& getFingerPrintMD5() const { return m_FingerPrintMD5; }
    void setFingerPrintMD5(const QByteArray& fingerPrint) { m_FingerPrintMD5 = fingerPrint; }
    quint32 getStreamVersion() const { return m_StreamVersion; }

private:
    // The fields in the order of the binary form (always written in the newest layout).
    static const CFieldTable<CEventFileInfo>& fields();

    bool m_Compressed = false;
    bool m_Crypted = false;
    QString m_FileName;
    QString m_FilePath;
    qint64 m_FileSize = 0;
    quint32 m_FileAttributes = 0;
    quint32 m_FilePermissions = 0;
    QDateTime m_FileTimeStamp;
    QDateTime m_ModificationTimeStamp;
    qint32 m_Platform = 0;
    qint64 m_ArchiveSize = 0;
    qint64 m_ArchiveSizeInBytes = -1;
    quint32 m_StreamVersion = 0;
    QByteArray m_FingerPrintMD5;
};
