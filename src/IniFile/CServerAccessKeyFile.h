#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class CEncryptedXMLReader;
class CEncryptedXMLWriter;

// The access data of one depot (host server, WebDAV server or personal
// storage server), and the only reader and writer of its key file. The key is
// an XML document, stored encrypted with the user-specific crypter (or, for
// files that had it, the static crypter); the crypter inputs are given by
// whoever loads or saves it.
class CServerAccessKeyFile
{
public:
    enum TDoduType : quint32
    {
        eOwnDepot = 0,
        eRemoteDepot = 1
    };

    // Protocol codes of the attribute "type".
    enum TProtocol : int
    {
        eNone = 0,
        eHttp = 1,
        eHttps = 2,
        eWebDAV = 3,
        eWebDAVs = 4,
        eKlp = 5
    };

    CServerAccessKeyFile();
    explicit CServerAccessKeyFile(const QString& fileName);
    // A copy carries no crypter inputs and encrypts user-specifically.
    CServerAccessKeyFile(const CServerAccessKeyFile& other);
    // Assignment copies everything, crypter inputs included.
    CServerAccessKeyFile& operator=(const CServerAccessKeyFile& other);
    virtual ~CServerAccessKeyFile();

    void setCryptUserName(const QString& userName) { m_CryptUserName = userName; }
    void setCryptPassPhrase(const QString& passPhrase) { m_CryptPassPhrase = passPhrase; }

    bool load();
    bool load(const QString& path);
    bool loadUnencrypted();
    bool loadUnencrypted(const QString& path);
    bool loadFromString(const QString& text);
    bool save();
    bool save(bool userSpecific, bool overwrite);
    bool save(const QString& path, bool userSpecific, bool overwrite);

    bool readData(CEncryptedXMLReader& reader);
    bool writeData(CEncryptedXMLWriter& writer);

    QString getFileName() const { return m_FileName; }
    void setFileName(const QString& fileName) { m_FileName = fileName; }
    QString getVersion() const { return m_Version; }
    void setVersion(const QString& version) { m_Version = version; }
    QString getClientVersion() const { return m_ClientVersion; }
    void setClientVersion(const QString& version) { m_ClientVersion = version; }
    QString getDistributor() const { return m_Distributor; }
    void setDistributor(const QString& distributor) { m_Distributor = distributor; }
    QDateTime getCreated() const { return m_Created; }
    void setCreated(const QDateTime& created) { m_Created = created; }
    int getType() const { return m_Type; }
    void setType(int type) { m_Type = type; }
    bool isDefault() const { return m_IsDefault; }
    void setDefault(bool isDefault) { m_IsDefault = isDefault; }
    QString getHostUrl() const { return m_HostUrl; }
    void setHostUrl(const QString& url) { m_HostUrl = url; }
    QString getHostName() const { return m_HostName; }
    void setHostName(const QString& name) { m_HostName = name; }
    QString getPassword() const { return m_Password; }
    void setPassword(const QString& password) { m_Password = password; }
    QString getRepositoryName() const { return m_RepositoryName; }
    void setRepositoryName(const QString& name) { m_RepositoryName = name; }
    QString getOwnerName() const { return m_OwnerName; }
    void setOwnerName(const QString& name) { m_OwnerName = name; }
    quint32 getRepositoryID() const { return m_RepositoryID; }
    void setRepositoryID(quint32 id) { m_RepositoryID = id; }
    quint64 getRepositorySize() const { return m_RepositorySize; }
    void setRepositorySize(quint64 size) { m_RepositorySize = size; }
    quint64 getRepositoryTraffic() const { return m_RepositoryTraffic; }
    void setRepositoryTraffic(quint64 traffic) { m_RepositoryTraffic = traffic; }
    QDateTime getRepositoryCreated() const { return m_RepositoryCreated; }
    void setRepositoryCreated(const QDateTime& created) { m_RepositoryCreated = created; }
    QString getContractNumber() const { return m_ContractNumber; }
    void setContractNumber(const QString& number) { m_ContractNumber = number; }
    QString getAdminLink() const { return m_AdminLink; }
    void setAdminLink(const QString& link) { m_AdminLink = link; }
    QString getShopLink() const { return m_ShopLink; }
    void setShopLink(const QString& link) { m_ShopLink = link; }
    QString getServerDistributor() const { return m_ServerDistributor; }
    void setServerDistributor(const QString& distributor) { m_ServerDistributor = distributor; }
    bool isLoadedWithStaticKey() const { return m_LoadedWithStaticKey; }
    void setLoadedWithStaticKey(bool loaded) { m_LoadedWithStaticKey = loaded; }
    QString getUserName() const { return m_UserName; }
    void setUserName(const QString& name) { m_UserName = name; }
    QString getStartDir() const { return m_StartDir; }
    void setStartDir(const QString& folder) { m_StartDir = folder; }
    quint32 getLogPageSize() const { return m_LogPageSize; }
    void setLogPageSize(quint32 size) { m_LogPageSize = size; }
    quint32 getAuthentication() const { return m_Authentication; }
    void setAuthentication(quint32 authentication) { m_Authentication = authentication; }
    QString getCryptUserName() const { return m_CryptUserName; }
    QString getCryptPassPhrase() const { return m_CryptPassPhrase; }
    QByteArray getGlobalDepotID() const { return m_GlobalDepotID; }
    void setGlobalDepotID(const QByteArray& id) { m_GlobalDepotID = id; }
    bool isUserSpecific() const { return m_UserSpecific; }
    void setUserSpecific(bool userSpecific) { m_UserSpecific = userSpecific; }
    quint32 getDoduType() const { return m_DoduType; }
    void setDoduType(quint32 type) { m_DoduType = type; }

    // The texts of the protocol codes, and back ("https" reads as 1).
    static QString protocolToString(int code);
    static int parseProtocol(const QString& text);
    // "dd.MM.yyyy hh:mm:ss" in UTC.
    static QString dateToString(const QDateTime& dateTime);
    static QDateTime dateFromString(const QString& text);

private:
    void writeHostServerData(CEncryptedXMLWriter& writer);
    void writeWebDAVData(CEncryptedXMLWriter& writer);
    void writePersonalServerData(CEncryptedXMLWriter& writer);
    bool readHostServerData(CEncryptedXMLReader& reader);
    bool readWebDAVData(CEncryptedXMLReader& reader);
    bool readPersonalServerData(CEncryptedXMLReader& reader);
    void writeHeader(CEncryptedXMLWriter& writer);
    void writeCommonServerElements(CEncryptedXMLWriter& writer, bool withPageSize);

    QString m_FileName;
    QString m_Version;
    QString m_ClientVersion;
    QString m_Distributor;
    QDateTime m_Created;
    int m_Type = eNone;
    bool m_IsDefault = false;
    QString m_HostUrl;
    QString m_HostName;
    QString m_Password;
    QString m_RepositoryName;
    QString m_OwnerName;
    quint32 m_RepositoryID = 0;
    quint64 m_RepositorySize = 0;
    quint64 m_RepositoryTraffic = 0;
    QDateTime m_RepositoryCreated;
    QString m_ContractNumber;
    QString m_AdminLink;
    QString m_ShopLink;
    QString m_ServerDistributor;
    bool m_LoadedWithStaticKey = false;
    QString m_UserName;
    QString m_StartDir;
    quint32 m_LogPageSize = 0;
    quint32 m_Authentication = 0;
    QString m_CryptUserName;
    QString m_CryptPassPhrase;
    QByteArray m_GlobalDepotID;
    bool m_UserSpecific = true;
    quint32 m_DoduType = eOwnDepot;
};
