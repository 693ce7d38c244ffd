#pragma once

#include <QString>
#include <QtGlobal>

// How blobs are compressed: the zlib level and the file that lists the file
// suffixes left uncompressed.
class CCompressionSettings
{
public:
    // The values every converter of the system uses.
    static constexpr qint64 kStandardSize = 5242880;
    static constexpr int kStandardCompressionLevel = 1;

    CCompressionSettings(qint64 size, int compressionLevel, const QString& filterFile);
    virtual ~CCompressionSettings();
    CCompressionSettings(const CCompressionSettings&) = default;
    CCompressionSettings& operator=(const CCompressionSettings&) = default;

    // The standard size and level with the absolute path of the filter file
    // in the application folder.
    static CCompressionSettings standardSettings();

    qint64 getSize() const { return m_Size; }
    int getCompressionLevel() const { return m_CompressionLevel; }
    const QString& getFilterFile() const { return m_FilterFile; }

private:
    // Kept with the settings; nothing reads it.
    qint64 m_Size;
    // -1 for zlib's default, 0 to 9.
    int m_CompressionLevel;
    QString m_FilterFile;
};
