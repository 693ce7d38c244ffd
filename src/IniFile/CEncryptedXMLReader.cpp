#include "IniFile/CEncryptedXMLReader.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include "cryptography/IEncryption.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// One length-framed byte array; plain XML, whose first four bytes announce an
// impossible length, is then taken whole.
QByteArray framedRead(QIODevice& device)
{
    QByteArray data;
    {
        QDataStream stream(&device);
        stream >> data;
    }
    device.close();
    if (data.isEmpty() && device.open(QIODevice::ReadOnly)) {
        data = device.readAll();
        device.close();
    }
    return data;
}
} // namespace

CEncryptedXMLReader::CEncryptedXMLReader(IEncryption* encryption)
    : m_Encryption(encryption)
    , m_IsLoaded(false)
{
}

CEncryptedXMLReader::~CEncryptedXMLReader() = default;

bool CEncryptedXMLReader::isEncrypted(const QByteArray& data)
{
    return !data.isEmpty() && !data.startsWith("<?xml version=");
}

IEncryption* CEncryptedXMLReader::encryptionFor(IEncryption* encryption) const
{
    return encryption ? encryption : m_Encryption;
}

void CEncryptedXMLReader::clear()
{
    m_IsLoaded = false;
    m_EncryptedData.clear();
    m_Data.clear();
    m_Document.clear();
}

bool CEncryptedXMLReader::parse()
{
    if (m_Document.setContent(m_Data, false)) {
        m_IsLoaded = true;
        return true;
    }
    KL_CRITICAL << "failed to read in xml data";
    return false;
}

bool CEncryptedXMLReader::decryptAndParse(IEncryption* encryption)
{
    if (isEncrypted(m_EncryptedData)) {
        if (!encryption->decrypt(m_EncryptedData, m_Data)) {
            KL_CRITICAL << "failed to decrypt ...";
            return false;
        }
    } else {
        KL_CRITICAL << "found non encrypted xml data ...";
        m_Data = m_EncryptedData;
    }
    return parse();
}

bool CEncryptedXMLReader::readFileEncrypted(const QString& fileName, IEncryption* encryption)
{
    IEncryption* crypter = encryptionFor(encryption);
    if (!crypter) {
        KL_CRITICAL << "no encryption specified ...";
        return false;
    }
    clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "failed to open" << quoted(fileName);
        return false;
    }
    m_EncryptedData = framedRead(file);
    if (m_EncryptedData.isEmpty()) {
        KL_CRITICAL << "empty file:" << quoted(fileName);
        return false;
    }
    if (m_EncryptedData.count('\0') == m_EncryptedData.size()) {
        KL_CRITICAL << QStringLiteral("file only contains %1 null values: %2").arg(m_EncryptedData.size()).arg(fileName);
        return false;
    }
    return decryptAndParse(crypter);
}

bool CEncryptedXMLReader::readFileUnEncrypted(const QString& fileName)
{
    m_IsLoaded = false;
    m_Data.clear();
    m_Document.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "failed to open" << quoted(fileName);
        return false;
    }
    m_Data = framedRead(file);
    return parse();
}

bool CEncryptedXMLReader::readEncrypted(const QByteArray& data, IEncryption* encryption)
{
    IEncryption* crypter = encryptionFor(encryption);
    if (!crypter) {
        KL_CRITICAL << "no encryption specified ...";
        return false;
    }
    clear();
    m_EncryptedData = data;
    return decryptAndParse(crypter);
}

bool CEncryptedXMLReader::readEncrypted(QIODevice* device, IEncryption* encryption)
{
    IEncryption* crypter = encryptionFor(encryption);
    if (!crypter) {
        KL_CRITICAL << "no encryption specified ...";
        return false;
    }
    clear();
    if (!device || !device->open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "failed to open device ...";
        return false;
    }
    m_EncryptedData = framedRead(*device);
    return decryptAndParse(crypter);
}

bool CEncryptedXMLReader::loadInUnencryptedXMLByString(const QString& xml)
{
    if (m_Document.setContent(xml, false)) {
        m_IsLoaded = true;
        return true;
    }
    KL_CRITICAL << "Failed to parse the file into a DOM tree.";
    return false;
}

bool CEncryptedXMLReader::getDocument(QDomDocument& document)
{
    if (!m_IsLoaded) {
        KL_CRITICAL << "no data supplied ...";
        return false;
    }
    document = m_Document;
    return true;
}

bool CEncryptedXMLReader::firstElement(const QString& tagName, QDomElement& element)
{
    const QDomNodeList nodes = m_Document.elementsByTagName(tagName);
    if (nodes.isEmpty()) {
        KL_CRITICAL << "tag" << quoted(tagName) << "not found ...";
        return false;
    }
    element = nodes.at(0).toElement();
    return true;
}

bool CEncryptedXMLReader::getValue(const QString& tagName, QString& value)
{
    if (!m_IsLoaded) {
        KL_CRITICAL << "no data supplied ...";
        return false;
    }
    QDomElement element;
    if (!firstElement(tagName, element))
        return false;
    value = element.text();
    return true;
}

bool CEncryptedXMLReader::getAttribute(const QString& tagName, const QString& attributeName, QString& value)
{
    if (!m_IsLoaded) {
        KL_CRITICAL << "no data supplied ...";
        return false;
    }
    QDomElement element;
    if (!firstElement(tagName, element))
        return false;
    value = element.attribute(attributeName);
    return true;
}

bool CEncryptedXMLReader::getAttributes(const QString& tagName, QMap<QString, QString>& attributes)
{
    if (!m_IsLoaded) {
        KL_CRITICAL << "no data supplied ...";
        return false;
    }
    QDomElement element;
    if (!firstElement(tagName, element))
        return false;
    const QDomNamedNodeMap nodes = element.attributes();
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomAttr attribute = nodes.item(i).toAttr();
        attributes[attribute.name()] = attribute.value();
    }
    return true;
}

bool CEncryptedXMLReader::replaceText(const QString& tagName, const QString& text)
{
    if (!m_IsLoaded) {
        criticalAssert("m_IsLoaded", __FILE__, __LINE__);
        return false;
    }
    QDomElement element;
    if (!firstElement(tagName, element))
        return false;
    const QDomNode firstChild = element.firstChild();
    if (firstChild.isNull())
        return false;
    const QDomNode replaced = element.replaceChild(m_Document.createTextNode(text), firstChild);
    return !replaced.isNull();
}
