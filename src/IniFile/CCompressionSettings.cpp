#include "IniFile/CCompressionSettings.h"

#include "IniFile/CGlobalData.h"

CCompressionSettings::CCompressionSettings(qint64 size, int compressionLevel, const QString& filterFile)
    : m_Size(size)
    , m_CompressionLevel(compressionLevel)
    , m_FilterFile(filterFile)
{
}

CCompressionSettings::~CCompressionSettings() = default;

CCompressionSettings CCompressionSettings::standardSettings()
{
    return CCompressionSettings(kStandardSize, kStandardCompressionLevel,
                                CGlobalData::instance()->getCompressionFilterFile(true));
}
