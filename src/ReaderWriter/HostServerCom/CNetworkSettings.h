#pragma once

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QRecursiveMutex>
#include <QString>

#include "IniFile/CEncryptedXMLReader.h"
#include "ReaderWriter/HostServerCom/CWebDAVSettings.h"
#include "threading/CSingleton.h"

class CServerAccessKeyManager;

// Everything the transfer side knows about the network and WebDAV hosts: the
// application proxy, the number of connections and the block size from the
// preferences, the log page size of a space's depot, the addresses of
// WebDAV and personal-server depots from their access keys, and the official
// and user white lists of WebDAV hosts. Any thread may ask; every member runs
// under the one lock.
class CNetworkSettings : public CSingleton<CNetworkSettings>
{
    friend class CSingleton<CNetworkSettings>;

public:
    // How a depot authenticates; stored in server access key files as a number.
    enum TAuthentication : quint32
    {
        eAuthenticationNone = 0,
        eAuthenticationBasic = 1,
        eAuthenticationDigest = 2
    };

    ~CNetworkSettings() override;

    // Proxy, connections and block size again from the preferences; the
    // result of reloading the access keys.
    bool reinit();
    void reload();
    void reloadUserSettings();

    QNetworkProxy getProxy() const;
    // The application proxy from now on; the preferences are not written.
    void setProxy(const QNetworkProxy& proxy);
    QNetworkProxy detectSystemProxy() const;
    QString proxyToString() const;
    quint64 getBlocksize() const;
    quint32 getPorts() const;

    bool getLogPageSize(quint32 spaceID, quint64& pageSize) const;
    bool buildDepotUrl(const QByteArray& globalDepotID, QString& url) const;

    static QString normalizeWebDAVHost(const QString& host);
    bool hasWebDAVSettings(const QString& host) const;
    bool getWebDAVSettings(const QString& host, const QString& protocol) const;
    bool isVerificationWithHead(const QString& host, const QString& protocol) const;
    bool isUploadOverwriteEnabled(const QString& host, const QString& protocol) const;
    bool isProgressEnabled(const QString& host, const QString& protocol) const;
    QList<quint32> getExpectedResultFail(const QString& host, const QString& keyword, const QString& protocol) const;
    QList<quint32> getExpectedResultSuccess(const QString& host, const QString& keyword,
                                            const QString& protocol) const;

private:
    CNetworkSettings();

    void loadInto(const QString& fileName, QHash<QString, CWebDAVSettings>& table, const char* loaded,
                  const char* notLoaded);
    void parseDocument(QHash<QString, CWebDAVSettings>& table);
    // The record of a host, official list first; null when neither knows it.
    const CWebDAVSettings* findRecord(const QString& host) const;
    QList<quint32> expectedResults(const QString& host, const QString& keyword, const QString& protocol,
                                   bool success) const;

    mutable QRecursiveMutex m_Mutex;
    CEncryptedXMLReader m_Reader;
    QHash<QString, CWebDAVSettings> m_WebDAVSettings;
    QHash<QString, CWebDAVSettings> m_WebDAVUserSettings;
    quint32 m_Ports = 0;
    QNetworkProxy m_Proxy;
    quint64 m_Blocksize = 0;
    CServerAccessKeyManager* m_ServerAccessKeyManager = nullptr;
};

Q_DECLARE_METATYPE(CNetworkSettings::TAuthentication)
