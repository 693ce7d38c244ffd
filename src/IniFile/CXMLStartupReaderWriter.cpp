#include "IniFile/CXMLStartupReaderWriter.h"

#include <QFile>
#include <QMutexLocker>

#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CPrivateFiles.h"
#include "cryptography/CStaticDataCrypter.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
CEncryptionSettings settingsFileEncryption()
{
    return CEncryptionSettings(CEncryptionSettings::eAES256, CEncryptionSettings::eCBC, CEncryptionSettings::ePKCS7);
}
} // namespace

CXMLStartupReaderWriter::CXMLStartupReaderWriter() = default;

CXMLStartupReaderWriter::~CXMLStartupReaderWriter() = default;

QStringList CXMLStartupReaderWriter::keys()
{
    return QStringList() << QStringLiteral("DEVICENAME") << QStringLiteral("DEVICEID") << QStringLiteral("USERNAME")
                         << QStringLiteral("USEREMAIL") << QStringLiteral("USERID") << QStringLiteral("MD5PASSWD")
                         << QStringLiteral("SHA256PASSWD") << QStringLiteral("GlobalDeviceID")
                         << QStringLiteral("REGSERVERNAME") << QStringLiteral("REGSERVERURL")
                         << QStringLiteral("REGSERVERPATH") << QStringLiteral("UPDATEAVAILABLE")
                         << QStringLiteral("DISTRIBUTOR");
}

void CXMLStartupReaderWriter::setFileName(const QString& path)
{
    QMutexLocker lock(&m_Mutex);
    m_FileName = path;
}

void CXMLStartupReaderWriter::setBackupFileName(const QString& path)
{
    QMutexLocker lock(&m_Mutex);
    m_BackupFileName = path;
}

QString CXMLStartupReaderWriter::getFileName() const
{
    QMutexLocker lock(&m_Mutex);
    return m_FileName;
}

QString CXMLStartupReaderWriter::getBackupFileName() const
{
    QMutexLocker lock(&m_Mutex);
    return m_BackupFileName;
}

void CXMLStartupReaderWriter::setValues(const QHash<QString, QString>& values)
{
    QMutexLocker lock(&m_Mutex);
    m_Values = values;
}

QHash<QString, QString> CXMLStartupReaderWriter::getValues() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Values;
}

void CXMLStartupReaderWriter::setValue(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_Mutex);
    m_Values.insert(key, value);
}

QString CXMLStartupReaderWriter::trimmedValue(const QString& key) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Values.value(key).trimmed();
}

bool CXMLStartupReaderWriter::saveDataFile(const QString& path)
{
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(), settingsFileEncryption());
    CEncryptedXMLWriter writer;
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("settings"));
    const QStringList names = keys();
    for (const QString& key : names)
        writer.writeTextElement(key, m_Values.value(key).trimmed());
    writer.writeEndElement();
    writer.writeEndDocument();
    if (CPrivateFiles::writeEncryptedXML(path, writer, &crypter))
        return true;
    KL_CRITICAL << "failed to save file:" << quoted(path);
    return false;
}

bool CXMLStartupReaderWriter::loadDataFile(const QString& path)
{
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(), settingsFileEncryption());
    CEncryptedXMLReader reader;
    if (!QFile::exists(path)) {
        KL_CRITICAL << "file not found:" << quoted(path);
        return false;
    }
    if (!reader.readFileEncrypted(path, &crypter)) {
        KL_CRITICAL << "failed to load file:" << quoted(path);
        m_Values.clear();
        return false;
    }
    QHash<QString, QString> values;
    const QStringList names = keys();
    for (const QString& key : names) {
        QString value;
        reader.getValue(key, value);
        values.insert(key, value);
    }
    m_Values = values;
    return true;
}

bool CXMLStartupReaderWriter::loadData()
{
    QMutexLocker lock(&m_Mutex);
    m_IsLoaded = false;
    if (QFile::exists(m_FileName)) {
        m_IsLoaded = loadDataFile(m_FileName);
        if (m_IsLoaded) {
            // The backup always holds the last settings file that could be read.
            if (QFile::exists(m_BackupFileName) && !QFile::remove(m_BackupFileName)) {
                KL_CRITICAL << "failed to delete old backup file:" << quoted(m_BackupFileName);
            }
            if (!QFile::copy(m_FileName, m_BackupFileName)) {
                KL_CRITICAL << "failed to copy:" << quoted(m_FileName) << quoted(m_BackupFileName);
            }
            return true;
        }
    }
    if (QFile::exists(m_BackupFileName)) {
        KL_CRITICAL << "no startup settings found, trying to load backup ...";
        m_IsLoaded = loadDataFile(m_BackupFileName);
        if (m_IsLoaded) {
            if (QFile::exists(m_FileName) && !QFile::remove(m_FileName)) {
                KL_CRITICAL << "failed to delete damaged file:" << quoted(m_FileName);
            }
            if (!QFile::copy(m_BackupFileName, m_FileName)) {
                KL_CRITICAL << "failed to copy:" << quoted(m_BackupFileName) << quoted(m_FileName);
            }
        }
    }
    return m_IsLoaded;
}

bool CXMLStartupReaderWriter::saveData()
{
    QMutexLocker lock(&m_Mutex);
    const bool saved = saveDataFile(m_FileName);
    if (!saved) {
        KL_CRITICAL << "error saving file:" << quoted(m_FileName);
        KL_DEBUG << "trying to save backup file:" << quoted(m_BackupFileName);
        if (!saveDataFile(m_BackupFileName)) {
            KL_CRITICAL << "error saving file:" << quoted(m_BackupFileName);
        }
    }
    return saved;
}
