#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QString>

// One XML document, read from a file or a text, that answers one question:
// the text of the first element with a given tag name, anywhere in the tree.
class CXMLReader
{
public:
    CXMLReader();
    virtual ~CXMLReader();

    bool setFilePathAndLoad(const QString& path);
    bool loadInXML();
    bool loadInXMLByString(const QString& text);

    // Empty text when no element has that name. A reader that has loaded
    // nothing yet tries its file first.
    virtual QString getValue(const QString& tagName);
    QString getTagValue(const QString& tagName) { return getValue(tagName); }
    QDomNode getFirstElement(const QString& tagName);
    QString toString() const;

    // The fields of the system's documents, by the names CGlobalData gives.
    QString getLogPageSize();
    QString getAuthentication();
    QString getVersionCount();
    QString getVersion();
    QString getDistributor();
    QString getInvitorClientVersion();
    QString getGlobalOwnerName();
    QString getOriginalName();
    QString getSpaceRights();
    QString getSpaceType();
    QString getSpaceVersionRegular();
    QString getSpaceVersion();
    QString getSpacePassword();
    QString getUpdateAvailable();
    QString getRegServerPath();
    QString getRegServerUrl();
    QString getRegServerName();
    QString getDeviceID();
    QString getGlobalOwnerID();
    QString getSpaceKey();
    QString getCreatorID();
    QString getGlobalSpaceID();
    QString getRequiredBuildNumber();
    QString getSpaceURL();
    QString getSpaceName();
    QString getSHA256Password();
    QString getMD5Password();
    QString getUserDeviceID();
    QString getDeviceName();
    QString getUserID();
    QString getUserEmail();
    QString getUserName();

private:
    QDomDocument m_Document;
    bool m_Loaded = false;
    QString m_FilePath;
};
