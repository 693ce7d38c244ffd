#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>

#include "IniFile/CSpaceCookie.h"

class CFSOperations;

// The cookies of one space folder's file ".korvalune/.korvalune.spacecookie":
// which installations use the folder as a space. Load, look up, add, replace
// or remove, save; nothing is written before saveFile.
class CSpaceCookieFile
{
public:
    explicit CSpaceCookieFile(const QString& path);
    virtual ~CSpaceCookieFile();
    CSpaceCookieFile(const CSpaceCookieFile&) = delete;
    CSpaceCookieFile& operator=(const CSpaceCookieFile&) = delete;

    bool loadFile();
    // Refuses to replace a file that exists but could not be read: other
    // installations' cookies in it would be lost. A caller that has asked the
    // user may allow it; the unreadable file is then kept beside it as ".old".
    bool saveFile();
    void allowReplacingUnreadableFile() { m_ReplaceUnreadable = true; }
    // True after a loadFile that found the file but could not read or parse
    // all of it (a refused duplicate cookie does not count).
    bool isUnreadable() const { return m_Unreadable; }

    bool addCookie(CSpaceCookie& cookie);
    bool replaceCookie(quint32 spaceId, const CSpaceCookie& cookie);
    bool removeCookie(quint32 spaceId);
    bool getCookie(quint32 spaceId, CSpaceCookie& out) const;
    int getCookieCount() const { return m_Cookies.size(); }
    bool findCookieByGlobalSpaceID(const QString& id, quint32& spaceId) const;
    bool findCookieByGlobalDeviceID(const QString& id, quint32& spaceId) const;
    QString getFilePath() const { return m_FilePath; }

    CFSOperations* getFileOperations();

    static QString platformToString(CSpaceCookie::TPlatform platform);
    static QString driveTypeToString(CSpaceCookie::TDriveType driveType);
    static CSpaceCookie::TPlatform parsePlatform(const QString& text);
    static CSpaceCookie::TDriveType parseDriveType(const QString& text);

private:
    bool fileExists();
    // The result of the last addCookie; wellFormed tells whether the document
    // held cookies and every one of them could be parsed.
    bool parse(const QDomDocument& document, bool& wellFormed);
    bool parseCookieInfo(const QDomElement& element, CSpaceCookie& cookie);
    bool parseCookieIdentification(const QDomElement& element, CSpaceCookie& cookie);
    bool parseCookieDescription(const QDomElement& element, CSpaceCookie& cookie);

    quint32 m_HighestID = 0;
    QMap<quint32, CSpaceCookie> m_Cookies;
    QString m_FilePath;
    CFSOperations* m_FSOperations = nullptr;
    bool m_Unreadable = false;
    bool m_ReplaceUnreadable = false;
};
