#include "IniFile/CGlobalData.h"

#include <QDir>
#include <QMutex>

#include "KLDeployment.h"

CGlobalData* CGlobalData::instance()
{
    static CGlobalData* s_Instance = new CGlobalData();
    return s_Instance;
}

CGlobalData::CGlobalData() = default;

CGlobalData::~CGlobalData() = default;

QString CGlobalData::getApplicationPath() const
{
    if (!m_ApplicationPath.isEmpty())
        return m_ApplicationPath;
    return QDir::currentPath() + QLatin1Char('/');
}

QString CGlobalData::getDataPath()
{
    if (m_DataPath.isEmpty())
        m_DataPath = QDir::homePath() + QStringLiteral("/.kl2/");
    return m_DataPath;
}

QString CGlobalData::getSettingsFileKey() const
{
    // Byte for byte as Latin-1: the key string has one character per byte.
    return QString::fromLatin1(KL_SETTINGS_FILE_KEY_UTF8);
}

QString CGlobalData::getCompressionFilterFile(bool absolute)
{
    const QString name = QStringLiteral("compFilters.txt");
    if (!absolute)
        return name;
    if (m_CompressionFilterFile.isEmpty())
        m_CompressionFilterFile = getApplicationPath() + name;
    return m_CompressionFilterFile;
}

QString CGlobalData::getGlobalDeviceID() const
{
    return m_GlobalDeviceID;
}

void CGlobalData::setGlobalDeviceID(const QString& globalDeviceID)
{
    m_GlobalDeviceID = globalDeviceID;
}
