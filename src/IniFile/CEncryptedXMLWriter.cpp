#include "IniFile/CEncryptedXMLWriter.h"

#include <QDataStream>
#include <QFile>

#include "cryptography/IEncryption.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CEncryptedXMLWriter::CEncryptedXMLWriter(IEncryption* encryption)
    : m_Encryption(encryption)
{
    m_Buffer.setBuffer(&m_Data);
    m_Buffer.open(QIODevice::WriteOnly);
    setDevice(&m_Buffer);
}

CEncryptedXMLWriter::~CEncryptedXMLWriter()
{
    // The buffer goes before the stream writer's base part.
    setDevice(nullptr);
}

bool CEncryptedXMLWriter::encryptData(IEncryption* encryption)
{
    m_EncryptedData.clear();
    if (!encryption->encrypt(m_Data, m_EncryptedData)) {
        KL_CRITICAL << "failed to encrypt ...";
        return false;
    }
    return true;
}

bool CEncryptedXMLWriter::writeFileUnencrypted(const QString& fileName)
{
    if (m_Data.isEmpty()) {
        KL_CRITICAL << "nothing to save ...";
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << "failed to open/create" << quoted(fileName);
        return false;
    }
    // A short write (a full disk) must not pass for a saved document.
    if (file.write(m_Data) != m_Data.size() || !file.flush()) {
        KL_CRITICAL << "failed to write" << quoted(fileName);
        return false;
    }
    file.close();
    return true;
}

bool CEncryptedXMLWriter::writeFileEncrypted(const QString& fileName, IEncryption* encryption)
{
    if (m_Data.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    IEncryption* crypter = encryption ? encryption : m_Encryption;
    if (!crypter) {
        KL_CRITICAL << "no encryption specified ...";
        return false;
    }
    if (!encryptData(crypter))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << "failed to open/create" << quoted(fileName);
        return false;
    }
    QDataStream stream(&file);
    stream << m_EncryptedData;
    if (stream.status() != QDataStream::Ok || !file.flush()) {
        KL_CRITICAL << "failed to write" << quoted(fileName);
        return false;
    }
    file.close();
    return true;
}

bool CEncryptedXMLWriter::writeEncrypted(QByteArray* out, IEncryption* encryption)
{
    if (m_Data.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    IEncryption* crypter = encryption ? encryption : m_Encryption;
    if (!crypter) {
        KL_CRITICAL << "no encryption specified ...";
        return false;
    }
    if (!out) {
        KL_CRITICAL << "no array specified ...";
        return false;
    }
    if (!encryptData(crypter))
        return false;
    out->clear();
    out->append(m_EncryptedData);
    return true;
}

bool CEncryptedXMLWriter::writeEncrypted(QIODevice* device, IEncryption* encryption)
{
    if (m_Data.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    IEncryption* crypter = encryption ? encryption : m_Encryption;
    if (!crypter) {
        KL_CRITICAL << "no encryption specified ...";
        return false;
    }
    if (!device || (device->isOpen() && device->isWritable())) {
        KL_CRITICAL << "no device specified ...";
        return false;
    }
    if (!encryptData(crypter))
        return false;
    if (!device->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << "failed to open device ... ";
        return false;
    }
    QDataStream stream(device);
    stream << m_EncryptedData;
    const bool written = stream.status() == QDataStream::Ok;
    device->close();
    if (!written) {
        KL_CRITICAL << "failed to write device ...";
    }
    return written;
}
