#include "IniFile/CXMLReader.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFile>

#include "IniFile/CGlobalData.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CXMLReader::CXMLReader() = default;

CXMLReader::~CXMLReader() = default;

bool CXMLReader::setFilePathAndLoad(const QString& path)
{
    m_FilePath = path;
    return loadInXML();
}

bool CXMLReader::loadInXML()
{
    if (m_FilePath.length() <= 0) {
        criticalAssert("m_FilePath.length() > 0", __FILE__, __LINE__);
        return false;
    }
    m_Document.clear();
    QFile file(m_FilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KL_CRITICAL << "Failed to open file for reading.";
        return false;
    }
    if (!m_Document.setContent(&file, false)) {
        KL_CRITICAL << "Failed to parse the file into a DOM tree.";
        file.close();
        return false;
    }
    file.close();
    m_Loaded = true;
    return true;
}

bool CXMLReader::loadInXMLByString(const QString& text)
{
    if (!m_Document.setContent(text, false)) {
        KL_CRITICAL << "Failed to parse the file into a DOM tree.";
        return false;
    }
    m_Loaded = true;
    return true;
}

QString CXMLReader::getValue(const QString& tagName)
{
    const QDomNode node = getFirstElement(tagName);
    return node.isElement() ? node.toElement().text() : QString();
}

QDomNode CXMLReader::getFirstElement(const QString& tagName)
{
    if (!m_Loaded)
        loadInXML();
    const QDomNodeList nodes = m_Document.elementsByTagName(tagName);
    return nodes.isEmpty() ? QDomNode() : nodes.at(0);
}

QString CXMLReader::toString() const
{
    return m_Document.toString(1);
}

QString CXMLReader::getLogPageSize() { return getValue(CGlobalData::getLogPageSizeTag()); }
QString CXMLReader::getAuthentication() { return getValue(CGlobalData::getAuthenticationTag()); }
QString CXMLReader::getVersionCount() { return getValue(CGlobalData::getVersionCountTag()); }
QString CXMLReader::getVersion() { return getValue(CGlobalData::getVersionTag()); }
QString CXMLReader::getDistributor() { return getValue(CGlobalData::getDistributorTag()); }
QString CXMLReader::getInvitorClientVersion() { return getValue(CGlobalData::getInvitorClientVersionTag()); }
QString CXMLReader::getGlobalOwnerName() { return getValue(CGlobalData::getGlobalOwnerNameTag()); }
QString CXMLReader::getOriginalName() { return getValue(CGlobalData::getOriginalNameTag()); }
QString CXMLReader::getSpaceRights() { return getValue(CGlobalData::getSpaceRightsTag()); }
QString CXMLReader::getSpaceType() { return getValue(CGlobalData::getSpaceTypeTag()); }
QString CXMLReader::getSpaceVersionRegular() { return getValue(CGlobalData::getSpaceVersionRegularTag()); }
QString CXMLReader::getSpaceVersion() { return getValue(CGlobalData::getSpaceVersionTag()); }
QString CXMLReader::getSpacePassword() { return getValue(CGlobalData::getSpacePasswordTag()); }
QString CXMLReader::getUpdateAvailable() { return getValue(CGlobalData::getUpdateAvailableTag()); }
QString CXMLReader::getRegServerPath() { return getValue(CGlobalData::getRegServerPathTag()); }
QString CXMLReader::getRegServerUrl() { return getValue(CGlobalData::getRegServerURLTag()); }
QString CXMLReader::getRegServerName() { return getValue(CGlobalData::getRegServerNameTag()); }
QString CXMLReader::getDeviceID() { return getValue(CGlobalData::getDeviceIdTag()); }
QString CXMLReader::getGlobalOwnerID() { return getValue(CGlobalData::getGlobalOwnerIdTag()); }
QString CXMLReader::getSpaceKey() { return getValue(CGlobalData::getSpaceKeyTag()); }
QString CXMLReader::getCreatorID() { return getValue(CGlobalData::getCreatorIdTag()); }
QString CXMLReader::getGlobalSpaceID() { return getValue(CGlobalData::getGlobalSpaceIdTag()); }
QString CXMLReader::getRequiredBuildNumber() { return getValue(CGlobalData::getRequiredBuildNumberTag()); }
QString CXMLReader::getSpaceURL() { return getValue(CGlobalData::getSpaceURLTag()); }
QString CXMLReader::getSpaceName() { return getValue(CGlobalData::getSpaceNameTag()); }
QString CXMLReader::getSHA256Password() { return getValue(CGlobalData::getSHA256PasswordTag()); }
QString CXMLReader::getMD5Password() { return getValue(CGlobalData::getMD5PasswordTag()); }
QString CXMLReader::getUserDeviceID() { return getValue(CGlobalData::getUserDeviceIdTag()); }
QString CXMLReader::getDeviceName() { return getValue(CGlobalData::getDeviceNameTag()); }
QString CXMLReader::getUserID() { return getValue(CGlobalData::getUserIdTag()); }
QString CXMLReader::getUserEmail() { return getValue(CGlobalData::getUserEmailTag()); }
QString CXMLReader::getUserName() { return getValue(CGlobalData::getUserNameTag()); }
