#include "IniFile/CSpaceCookieFile.h"

#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QFile>
#include <QStringList>

#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CPrivateFiles.h"
#include "cryptography/CStaticDataCrypter.h"
#include "fsapi/CFSOperations.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const QString kCreatedFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz");

CEncryptionSettings cookieEncryption()
{
    return CEncryptionSettings(CEncryptionSettings::eAES256, CEncryptionSettings::eCBC, CEncryptionSettings::ePKCS7);
}
} // namespace

CSpaceCookieFile::CSpaceCookieFile(const QString& path)
    : m_FilePath(path)
{
}

CSpaceCookieFile::~CSpaceCookieFile()
{
    m_Cookies.clear();
    delete m_FSOperations;
}

CFSOperations* CSpaceCookieFile::getFileOperations()
{
    if (!m_FSOperations)
        m_FSOperations = new CFSOperations();
    return m_FSOperations;
}

// ---- Conversions --------------------------------------------------------------

QString CSpaceCookieFile::platformToString(CSpaceCookie::TPlatform platform)
{
    switch (platform) {
    case CSpaceCookie::eMac:
        return QStringLiteral("Mac");
    case CSpaceCookie::eLinux:
        return QStringLiteral("Linux");
    case CSpaceCookie::eUnix:
        return QStringLiteral("Unix");
    default:
        return QStringLiteral("Windows");
    }
}

QString CSpaceCookieFile::driveTypeToString(CSpaceCookie::TDriveType driveType)
{
    switch (driveType) {
    case CSpaceCookie::eFixed:
        return QStringLiteral("Fixed");
    case CSpaceCookie::eRemovable:
        return QStringLiteral("Removable");
    default:
        return QStringLiteral("Unknown");
    }
}

CSpaceCookie::TPlatform CSpaceCookieFile::parsePlatform(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("linux"))
        return CSpaceCookie::eLinux;
    if (lower == QLatin1String("mac"))
        return CSpaceCookie::eMac;
    if (lower == QLatin1String("unix"))
        return CSpaceCookie::eUnix;
    return CSpaceCookie::eWindows;
}

CSpaceCookie::TDriveType CSpaceCookieFile::parseDriveType(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("fixed"))
        return CSpaceCookie::eFixed;
    if (lower == QLatin1String("removable"))
        return CSpaceCookie::eRemovable;
    return CSpaceCookie::eUnknown;
}

// ---- Loading ------------------------------------------------------------------

bool CSpaceCookieFile::fileExists()
{
    return catchAndLog("check cookie file", false, [&] { return getFileOperations()->fileExists(m_FilePath); });
}

bool CSpaceCookieFile::loadFile()
{
    m_Cookies.clear();
    m_HighestID = 0;
    m_Unreadable = false;
    if (!fileExists()) {
        KL_CRITICAL << "cookie file" << quoted(m_FilePath) << "not found";
        return false;
    }
    // From here on the file exists: whatever fails, it holds cookies this
    // object could not read.
    m_Unreadable = true;
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(), cookieEncryption());
    CEncryptedXMLReader reader;
    if (!reader.readFileEncrypted(m_FilePath, &crypter)) {
        KL_CRITICAL << "failed to load cookiefile" << quoted(m_FilePath);
        return false;
    }
    QDomDocument document;
    if (!reader.getDocument(document))
        return false;
    bool wellFormed = false;
    const bool added = parse(document, wellFormed);
    // Only a file that could not be parsed is protected: one whose last
    // cookie was refused as a duplicate was read whole.
    m_Unreadable = !wellFormed;
    if (!added) {
        KL_CRITICAL << "no cookies found in file" << quoted(m_FilePath);
        return false;
    }
    return true;
}

bool CSpaceCookieFile::parse(const QDomDocument& document, bool& wellFormed)
{
    wellFormed = false;
    // One working record for the whole document: a cookie that lacks a part
    // keeps what the cookie before it gave.
    CSpaceCookie record;
    const QDomNodeList cookies = document.elementsByTagName(CGlobalData::getSpaceCookieTag());
    if (cookies.isEmpty())
        return false;
    bool added = false;
    for (int i = 0; i < cookies.size(); ++i) {
        const QDomNode node = cookies.at(i);
        if (node.isNull())
            continue;
        const QDomElement element = node.toElement();
        parseCookieInfo(element, record);
        if (element.hasChildNodes()) {
            const QDomElement identification =
                element.elementsByTagName(CGlobalData::getSpaceCookieIdentificationTag()).at(0).toElement();
            const QDomElement description =
                element.elementsByTagName(CGlobalData::getSpaceCookieDescriptionTag()).at(0).toElement();
            if (identification.isNull() || description.isNull())
                return false;
            if (!parseCookieIdentification(identification, record)) {
                KL_CRITICAL << "Error parsing cookie ...";
                return false;
            }
            if (!parseCookieDescription(description, record)) {
                KL_CRITICAL << "Error no description found for cookie ...";
                return false;
            }
        }
        CSpaceCookie copy = record;
        added = addCookie(copy);
        m_HighestID = qMax(m_HighestID, record.getID());
    }
    wellFormed = true;
    return added;
}

bool CSpaceCookieFile::parseCookieInfo(const QDomElement& element, CSpaceCookie& cookie)
{
    const QDomNamedNodeMap attributes = element.attributes();
    if (attributes.isEmpty())
        return false;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        KL_DEBUG << "Attribute:" << attribute.name() << "=" << attribute.value();
        const QString name = attribute.name().toLower();
        if (name == CGlobalData::getSpaceCookieVersionTag().toLower()) {
            const QStringList parts = attribute.value().split(QLatin1Char('.'), Qt::SkipEmptyParts);
            if (parts.size() == 2) {
                cookie.setMajorVersion(parts.at(0).toUInt());
                cookie.setMinorVersion(parts.at(1).toUInt());
            }
        } else if (name == CGlobalData::getSpaceCookiePlatformTag().toLower()) {
            cookie.setPlatform(parsePlatform(attribute.value()));
        } else if (name == CGlobalData::getSpaceCookieIdTag().toLower()) {
            cookie.setID(attribute.value().toUInt());
        } else if (name == CGlobalData::getSpaceCookieCreatedTag().toLower()) {
            cookie.setCreated(QDateTime::fromString(attribute.value(), kCreatedFormat));
        }
    }
    return true;
}

bool CSpaceCookieFile::parseCookieIdentification(const QDomElement& element, CSpaceCookie& cookie)
{
    if (!element.hasChildNodes()) {
        KL_CRITICAL << "Parser error";
        return false;
    }
    const QString deviceTag = CGlobalData::getSpaceCookieGlobalDeviceIdTag();
    const QString spaceTag = CGlobalData::getSpaceCookieGlobalSpaceIdTag();
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QDomElement field = child.toElement();
        KL_DEBUG << element.tagName() << field.tagName() << field.text();
        if (field.tagName().compare(deviceTag, Qt::CaseInsensitive) == 0)
            cookie.setGlobalDeviceID(field.text());
        else if (field.tagName().compare(spaceTag, Qt::CaseInsensitive) == 0)
            cookie.setGlobalSpaceID(field.text());
    }
    return true;
}

bool CSpaceCookieFile::parseCookieDescription(const QDomElement& element, CSpaceCookie& cookie)
{
    if (!element.hasChildNodes()) {
        KL_WARNING << "Parser error";
        return false;
    }
    const QDomElement volume = element.elementsByTagName(CGlobalData::getSpaceCookieVolumeTag()).at(0).toElement();
    if (volume.isNull() || !volume.hasChildNodes()) {
        KL_CRITICAL << "Parser error";
        return true;
    }
    for (QDomNode child = volume.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QDomElement field = child.toElement();
        KL_DEBUG << "Volume" << field.tagName() << field.text();
        if (field.tagName().compare(CGlobalData::getSpaceCookieSerialNumberTag(), Qt::CaseInsensitive) == 0)
            cookie.setSerialNumber(field.text().toULongLong());
        else if (field.tagName().compare(CGlobalData::getSpaceCookieDriveTypeTag(), Qt::CaseInsensitive) == 0)
            cookie.setDriveType(parseDriveType(field.text()));
        else if (field.tagName().compare(CGlobalData::getSpaceCookieFileSystemTag(), Qt::CaseInsensitive) == 0)
            cookie.setFileSystem(field.text());
    }
    return true;
}

// ---- Changing -----------------------------------------------------------------

bool CSpaceCookieFile::addCookie(CSpaceCookie& cookie)
{
    quint32 existing = 0;
    if (findCookieByGlobalDeviceID(cookie.getGlobalDeviceID(), existing)) {
        KL_CRITICAL << "A cookie associated with GlobalDeviceID:" << quoted(cookie.getGlobalDeviceID())
                    << "already exists.";
        return false;
    }
    if (findCookieByGlobalSpaceID(cookie.getGlobalSpaceID(), existing)) {
        KL_CRITICAL << "A cookie associated with GlobalSpaceID:" << quoted(cookie.getGlobalSpaceID())
                    << "already exists.";
        return false;
    }
    if (cookie.getID() == 0)
        cookie.setID(m_HighestID + 1);
    if (m_Cookies.contains(cookie.getID()))
        return false;
    m_Cookies.insert(cookie.getID(), cookie);
    return true;
}

bool CSpaceCookieFile::replaceCookie(quint32 spaceId, const CSpaceCookie& cookie)
{
    quint32 existing = 0;
    if (findCookieByGlobalDeviceID(cookie.getGlobalDeviceID(), existing) && existing != spaceId) {
        KL_CRITICAL << "GlobalDeviceID does not match the cookie to replace ..." << quoted(cookie.getGlobalDeviceID());
        return false;
    }
    if (findCookieByGlobalSpaceID(cookie.getGlobalSpaceID(), existing) && existing != spaceId) {
        KL_CRITICAL << "GlobalSpaceID does not match the cookie to replace ..." << quoted(cookie.getGlobalSpaceID());
        return false;
    }
    if (!m_Cookies.contains(spaceId))
        return false;
    m_Cookies.insert(spaceId, cookie);
    return true;
}

bool CSpaceCookieFile::removeCookie(quint32 spaceId)
{
    return m_Cookies.remove(spaceId) > 0;
}

bool CSpaceCookieFile::getCookie(quint32 spaceId, CSpaceCookie& out) const
{
    const auto found = m_Cookies.constFind(spaceId);
    if (found == m_Cookies.constEnd())
        return false;
    out = found.value();
    return true;
}

bool CSpaceCookieFile::findCookieByGlobalSpaceID(const QString& id, quint32& spaceId) const
{
    for (auto it = m_Cookies.constBegin(); it != m_Cookies.constEnd(); ++it) {
        if (it.value().getGlobalSpaceID() == id) {
            spaceId = it.key();
            return true;
        }
    }
    return false;
}

bool CSpaceCookieFile::findCookieByGlobalDeviceID(const QString& id, quint32& spaceId) const
{
    for (auto it = m_Cookies.constBegin(); it != m_Cookies.constEnd(); ++it) {
        if (it.value().getGlobalDeviceID() == id) {
            spaceId = it.key();
            return true;
        }
    }
    return false;
}

// ---- Saving -------------------------------------------------------------------

bool CSpaceCookieFile::saveFile()
{
    if (m_Cookies.isEmpty()) {
        KL_CRITICAL << "no data supplied ...";
        return false;
    }
    if (m_Unreadable && QFile::exists(m_FilePath)) {
        if (!m_ReplaceUnreadable) {
            KL_CRITICAL << "cookie file could not be read, not replacing it:" << quoted(m_FilePath);
            return false;
        }
        const QString kept = m_FilePath + QStringLiteral(".old");
        QFile::remove(kept);
        if (!QFile::copy(m_FilePath, kept)) {
            KL_CRITICAL << "failed to keep the unreadable cookie file:" << quoted(m_FilePath) << quoted(kept);
            return false;
        }
    }

    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(), cookieEncryption());
    CEncryptedXMLWriter writer;
    writer.writeStartDocument();
    writer.writeStartElement(CGlobalData::getSpaceCookieRootTag());
    for (auto it = m_Cookies.constBegin(); it != m_Cookies.constEnd(); ++it) {
        const CSpaceCookie& cookie = it.value();
        writer.writeStartElement(CGlobalData::getSpaceCookieTag());
        writer.writeAttribute(CGlobalData::getSpaceCookieIdTag(), QString::number(it.key()));
        writer.writeAttribute(CGlobalData::getSpaceCookieVersionTag(),
                              QStringLiteral("%1.%2").arg(cookie.getMajorVersion()).arg(cookie.getMinorVersion()));
        writer.writeAttribute(CGlobalData::getSpaceCookieCreatedTag(), cookie.getCreated().toString(kCreatedFormat));
        writer.writeAttribute(CGlobalData::getSpaceCookiePlatformTag(), platformToString(cookie.getPlatform()));
        writer.writeStartElement(CGlobalData::getSpaceCookieIdentificationTag());
        writer.writeTextElement(CGlobalData::getSpaceCookieGlobalDeviceIdTag(), cookie.getGlobalDeviceID());
        writer.writeTextElement(CGlobalData::getSpaceCookieGlobalSpaceIdTag(), cookie.getGlobalSpaceID());
        writer.writeEndElement();
        writer.writeStartElement(CGlobalData::getSpaceCookieDescriptionTag());
        writer.writeStartElement(CGlobalData::getSpaceCookieVolumeTag());
        writer.writeTextElement(CGlobalData::getSpaceCookieSerialNumberTag(), QString::number(cookie.getSerialNumber()));
        writer.writeTextElement(CGlobalData::getSpaceCookieDriveTypeTag(), driveTypeToString(cookie.getDriveType()));
        writer.writeTextElement(CGlobalData::getSpaceCookieFileSystemTag(), cookie.getFileSystem());
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();

    // Replaced in one step: a failed write leaves the other devices' cookies.
    // The file lies in the space, where other installations must read it.
    if (!CPrivateFiles::writeEncryptedXML(m_FilePath, writer, &crypter, false)) {
        KL_CRITICAL << "failed to save cookiefile" << quoted(m_FilePath);
        return false;
    }
    m_Unreadable = false;
    return true;
}
