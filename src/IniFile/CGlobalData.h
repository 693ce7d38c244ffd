#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QMutex>
#include <QString>

class CXMLStartupReaderWriter;

// The one process-wide object that every subsystem asks for runtime facts that
// are not user preferences: folders, the device's identity, runtime flags and
// the fixed names shared between modules.
//
// The object is filled once at its creation (init) in the main thread, before
// any worker starts; afterwards the paths are only read. Nothing that init
// calls may call instance() again.
class CGlobalData
{
public:
    static CGlobalData* instance();
    static CGlobalData* createInstance();
    static void initTranslationMap();
    // Language code to display name, for the settings dialog's language list.
    static QMap<QString, QString> getTranslationMap();
    virtual ~CGlobalData();

    // ---- Start-up identity ------------------------------------------------
    QString getDeviceName() const { return m_DeviceName; }
    void setDeviceName(const QString& name) { m_DeviceName = name; }
    int getDeviceId() const { return m_DeviceId; }
    void setDeviceId(int id) { m_DeviceId = id; }
    QString getUserName() const { return m_UserName; }
    void setUserName(const QString& name);
    QString getUserEmail() const { return m_UserEmail; }
    void setUserEmail(const QString& email) { m_UserEmail = email; }
    int getUserId() const { return m_UserId; }
    void setUserId(int id) { m_UserId = id; }
    QString getQualifiedUserName() const { return m_QualifiedUserName; }
    void setQualifiedUserName(const QString& name) { m_QualifiedUserName = name; }
    QString getMD5Password() const { return m_MD5Password; }
    void setMD5Password(const QString& digest) { m_MD5Password = digest; }
    QString getSHA256Password() const { return m_SHA256Password; }
    void setSHA256Password(const QString& digest) { m_SHA256Password = digest; }
    QString getGlobalDeviceID() const { return m_GlobalDeviceID; }
    void setGlobalDeviceID(const QString& id) { m_GlobalDeviceID = id; }
    QString getRegServerName() const { return m_RegServerName; }
    void setRegServerName(const QString& name);
    QString getRegServerURL() const { return m_RegServerURL; }
    void setRegServerURL(const QString& url) { m_RegServerURL = url; }
    QString getRegServerPath() const { return m_RegServerPath; }
    void setRegServerPath(const QString& path) { m_RegServerPath = path; }
    int getUpdateAvailable() const { return m_UpdateAvailable; }
    void setUpdateAvailable(int state) { m_UpdateAvailable = state; }
    QString getDistributor() const { return m_Distributor; }
    void setDistributor(const QString& distributor) { m_Distributor = distributor; }

    // The 13 identity values under their start-up keys, and back.
    QHash<QString, QString> getStartupValues() const;
    void setStartupValues(const QHash<QString, QString>& values);
    bool loadStartupSettings();
    bool saveStartupSettings();
    bool isStartupSettingsLoaded() const { return m_StartupSettingsLoaded; }

    // ---- Runtime flags ----------------------------------------------------
    bool isAccountActive() const { return m_AccountActive; }
    void setAccountActive(bool active) { m_AccountActive = active; }
    bool isPasswordIncorrect() const { return m_PasswordIncorrect; }
    // True while the user may try again (at most 3 rejections).
    bool setPasswordIncorrect(bool incorrect);
    unsigned int getPasswordIncorrectCount() const { return m_PasswordIncorrectCount; }
    bool isPortable() const { return m_Portable; }
    bool isPortableApps() const { return m_PortableApps; }
    QString getLanguage() const { return m_Language; }
    QList<int> getVersionCountList() const { return m_VersionCounts; }
    bool isVersionExpired() const;

    // ---- Base folders (each ends with "/") --------------------------------
    QString getApplicationPath() const;
    QString getDataPath();
    QString getUserDataPath() const { return m_UserDataPath; }
    QString getPidPath(bool absolute = true);
    QSet<QString> getApiFolders() const;

    // ---- Under the data folder --------------------------------------------
    QString getTransferInPath(bool absolute = true);
    QString getTransferOutPath(bool absolute = true);
    QString getDatabaseBackupPath(bool absolute = true);
    QString getLogsForSendPath(bool absolute = true);
    QString getTempPath(bool absolute = true);
    QString getLogPath(bool absolute = true);
    QString getLogsBackupPath(bool absolute = true);
    QString getUpdatePath(bool absolute = true);
    QString getDatabasePath(bool absolute = true) const;
    QString getDatabaseDataPath(bool absolute) const;
    QString getDatabaseDataPath() const { return getDatabaseDataPath(true); }
    QString getDatabaseSchemaPath(bool absolute = true) const;
    QString getDatabaseOptionFilePath(bool absolute = true);
    QString getDatabasePidFile(bool absolute = true);
    QString getRecoveryProgressFile(bool absolute = true);
    QString getDatabaseErrorLogFile(bool absolute = true);
    QString getRestoreDBMarkerFile();
    QString getLastVersionFile();
    QString getRepairPendingMarkerFile();
    // Per-space transfer folders, created when missing.
    QString getTransferInFolder(quint32 spaceId, bool absolute = true) const;
    QString getTransferOutFolder(quint32 spaceId, bool absolute = true) const;

    // ---- Under the user data folder ---------------------------------------
    QString getRuleBinaryDataFile(bool absolute = true);
    QString getNQVPath(bool absolute = true);
    QString getServerAccessKeysPath(bool absolute = true);
    QString getRemoteServerAccessKeysPath(bool absolute = true);
    QString getMediaPath(bool absolute = true);
    QString getWizardBannerHtmlFile();
    QString getWizardBannerImageFile();
    QString getMainBannerHtmlFile();
    QString getMainBannerImageFile();
    QString getDefaultServerAccessKeyFile();

    // ---- Under the program folder (never created) -------------------------
    QString getRuleEnginePath(bool absolute = true);
    QString getRulesFile(bool absolute = true);
    QString getConstructsFile(bool absolute = true);
    QString getRuleEncodedDataFile(bool absolute = true);
    QString getFileTypesPath(bool absolute = true);
    QString getDefaultFileTypesFile(bool absolute = true);
    QString getCompressionFilterFile(bool absolute);
    QString getRemoteSupportTool(bool absolute = true);
    QString getDatabaseBinPath(bool absolute = true) const;
    QString getDatabaseSharePath(bool absolute = true) const;
    QString getDatabaseClientLibrary(bool absolute = true) const;
    QString getDatabaseTemplateZip(bool absolute = true) const;
    QString getStyleSheetFile(bool absolute = true) const;
    QString getVersionFile() const;
    QString getFolderIconFile() const;
    QString getFolderIconMetaFile() const;
    QString getFolderIconReadOnlyFile() const;

    // ---- Space folders (relative to a space's root) -----------------------
    static QString getSpaceExchangeInFolder();
    static QString getSpaceExchangeOutFolder();

    // ---- Host facts -------------------------------------------------------
    bool localSpaceDefaultFolder(QString& folder);
    QString getSystemUserName();
    QString getOSName();
    bool isKDESession();
    QString getLinuxInstallType();
    void readDistributorFile();
    QString getMediaFileHashes(bool clear);
    void clearMediaFileHashes();
    QString getVersion();
    static QString getEnvironmentVariable(const QString& name);
    static QByteArray getFileMD5(const QString& path);

    // ---- Fixed names ------------------------------------------------------
    // Space cookie file.
    static QString getSpaceCookieFileName() { return QStringLiteral(".korvalune.spacecookie"); }
    static QString getSpaceCookieRootTag() { return QStringLiteral("KorvaluneSpace"); }
    static QString getSpaceCookieTag() { return QStringLiteral("SpaceCookie"); }
    static QString getSpaceCookieIdTag() { return QStringLiteral("id"); }
    static QString getSpaceCookieVersionTag() { return QStringLiteral("version"); }
    static QString getSpaceCookieCreatedTag() { return QStringLiteral("created"); }
    static QString getSpaceCookiePlatformTag() { return QStringLiteral("platform"); }
    static QString getSpaceCookieIdentificationTag() { return QStringLiteral("Identification"); }
    static QString getSpaceCookieGlobalSpaceIdTag() { return QStringLiteral("GlobalSpaceID"); }
    static QString getSpaceCookieGlobalDeviceIdTag() { return QStringLiteral("GlobalDeviceID"); }
    static QString getSpaceCookieDescriptionTag() { return QStringLiteral("Description"); }
    static QString getSpaceCookieVolumeTag() { return QStringLiteral("Volume"); }
    static QString getSpaceCookieFileSystemTag() { return QStringLiteral("FileSystem"); }
    static QString getSpaceCookieDriveTypeTag() { return QStringLiteral("DriveType"); }
    static QString getSpaceCookieSerialNumberTag() { return QStringLiteral("SerialNumber"); }

    // Space meta folder and folder decoration.
    static QString getSpaceMetaFolderName() { return QStringLiteral(".korvalune/"); }
    static QString getKdeDirectoryFileName() { return QStringLiteral(".directory"); }

    // Server access key files.
    static QString getDoduExtension() { return QStringLiteral(".dodu"); }
    static QString getSakhsExtension() { return QStringLiteral(".sakhs"); }
    static QString getSakwExtension() { return QStringLiteral(".sakw"); }
    static QString getSakwsExtension() { return QStringLiteral(".sakws"); }
    static QString getSakpExtension() { return QStringLiteral(".sakp"); }
    static QString getServerAccessKeyFileVersion() { return QStringLiteral("2.0"); }
    // The passphrase of everything encrypted with the fixed key: the bytes of
    // the deployment setting, one character per byte.
    static QString getSettingsFileKey();

    // Server access key document.
    static QString getSakDocumentTag() { return QStringLiteral("document"); }
    static QString getSakCreatedTag() { return QStringLiteral("created"); }
    static QString getSakClientVersionTag() { return QStringLiteral("clientVersion"); }
    static QString getSakVersionTag() { return QStringLiteral("version"); }
    static QString getSakDefaultTag() { return QStringLiteral("default"); }
    static QString getSakTypeTag() { return QStringLiteral("type"); }
    static QString getSakDistributorTag() { return QStringLiteral("distributor"); }
    static QString getSakStartDirTag() { return QStringLiteral("StartDir"); }
    static QString getSakUserNameTag() { return QStringLiteral("UserName"); }
    static QString getSakDistributorNameTag() { return QStringLiteral("Distributor"); }
    static QString getSakShopLinkTag() { return QStringLiteral("ShopLink"); }
    static QString getSakAdminLinkTag() { return QStringLiteral("AdminLink"); }
    static QString getSakContractNumberTag() { return QStringLiteral("ContractNumber"); }
    static QString getSakRepositoryCreatedTag() { return QStringLiteral("RepositoryCreated"); }
    static QString getSakRepositoryTrafficTag() { return QStringLiteral("RepositoryTraffic"); }
    static QString getSakRepositorySizeTag() { return QStringLiteral("RepositorySize"); }
    static QString getSakRepositoryNameTag() { return QStringLiteral("RepositoryName"); }
    static QString getSakRepositoryIdTag() { return QStringLiteral("RepositoryID"); }
    static QString getSakOwnerNameTag() { return QStringLiteral("OwnerName"); }
    static QString getSakPasswordTag() { return QStringLiteral("Password"); }
    static QString getSakHostNameTag() { return QStringLiteral("HostName"); }
    static QString getSakHostUrlTag() { return QStringLiteral("HostUrl"); }

    // WebDAV settings.
    static QString getWebDAVSettingsFileName();
    static QString getWebDAVUserSettingsFileName();
    static QString getDefaultWebDAVFolderName() { return QStringLiteral("korvalune2"); }

    // Start-up keys and identity field names.
    static QString getDeviceIdTag() { return QStringLiteral("DEVICEID"); }
    static QString getUserDeviceIdTag() { return getDeviceIdTag(); }
    static QString getDeviceNameTag() { return QStringLiteral("DEVICENAME"); }
    static QString getUserIdTag() { return QStringLiteral("USERID"); }
    static QString getUserNameTag() { return QStringLiteral("USERNAME"); }
    static QString getUserEmailTag() { return QStringLiteral("USEREMAIL"); }
    static QString getMD5PasswordTag() { return QStringLiteral("MD5PASSWD"); }
    static QString getSHA256PasswordTag() { return QStringLiteral("SHA256PASSWD"); }
    static QString getUpdateAvailableTag() { return QStringLiteral("UPDATEAVAILABLE"); }
    static QString getRegServerNameTag() { return QStringLiteral("REGSERVERNAME"); }
    static QString getRegServerURLTag() { return QStringLiteral("REGSERVERURL"); }
    static QString getRegServerPathTag() { return QStringLiteral("REGSERVERPATH"); }
    static QString getCreatorIdTag() { return QStringLiteral("CREATORID"); }
    static QString getInvitationDateTag() { return QStringLiteral("INVITATIONDATE"); }
    static QString getGlobalDeviceIdTag() { return QStringLiteral("GlobalDeviceID"); }
    static QString getInvitorClientVersionTag() { return QStringLiteral("InvitorClientVersion"); }
    static QString getRequiredBuildNumberTag() { return QStringLiteral("RequiredBuildNumber"); }
    static QString getVersionTag() { return QStringLiteral("version"); }
    static QString getDistributorTag() { return QStringLiteral("distributor"); }
    // The start-up key of the distributor code (upper case, unlike the document field).
    static QString getStartupDistributorKey() { return QStringLiteral("DISTRIBUTOR"); }

    // Space data field names.
    static QString getGlobalSpaceIdTag() { return QStringLiteral("GlobalSpaceID"); }
    static QString getSpaceNameTag() { return QStringLiteral("SpaceName"); }
    static QString getOriginalNameTag() { return QStringLiteral("OriginalName"); }
    static QString getGlobalOwnerIdTag() { return QStringLiteral("GlobalOwnerID"); }
    static QString getGlobalOwnerNameTag() { return QStringLiteral("GlobalOwnerName"); }
    static QString getSpaceKeyTag() { return QStringLiteral("SpaceKey"); }
    static QString getSpacePasswordTag() { return QStringLiteral("SpacePassword"); }
    static QString getSpaceRightsTag() { return QStringLiteral("SpaceRights"); }
    static QString getSpaceTypeTag() { return QStringLiteral("SpaceType"); }
    static QString getSpaceURLTag() { return QStringLiteral("SpaceURL"); }
    static QString getSpaceVersionTag() { return QStringLiteral("SpaceVersion"); }
    static QString getSpaceVersionRegularTag() { return QStringLiteral("SpaceVersionRegular"); }
    static QString getRegServerDeviceIdTag() { return QStringLiteral("RegServerDeviceID"); }
    static QString getLogPageSizeTag() { return QStringLiteral("LogPageSize"); }
    static QString getAuthenticationTag() { return QStringLiteral("Authentication"); }
    static QString getVersionCountTag() { return QStringLiteral("VersionCount"); }
    static QString getGlobalDepotIdTag() { return QStringLiteral("GlobalDepotID"); }
    static QString getOnlyMetaTag() { return QStringLiteral("OnlyMeta"); }
    static QString getOnlyCurrentTag() { return QStringLiteral("OnlyCurrent"); }
    static QString getSpacePathTag() { return QStringLiteral("SpacePath"); }

    static QString getQualifiedUserNameSeparator() { return QStringLiteral("::"); }

    // Local database.
    static int getDatabaseConnectionType() { return 1; }
    static QString getDatabaseHost() { return QStringLiteral("localhost"); }
    static int getDatabasePort() { return 3333; }
    static QString getDatabaseUser();
    static QString getDatabasePassword();
    static QString getDatabaseName() { return QStringLiteral("kl2"); }
    static QString getDatabaseConnectOptions() { return QStringLiteral("MYSQL_OPT_RECONNECT=1;CLIENT_FOUND_ROWS=1"); }
    static QString getDatabaseSocketFileName() { return QStringLiteral("mysql.sock"); }
    static QString getDatabaseAdminProgram() { return QStringLiteral("mysqladmin"); }
    static QString getDatabaseServerProgram(bool startScript)
    {
        return startScript ? QStringLiteral("mysqld_safe") : QStringLiteral("Korvalune2Database");
    }
    static QString getDatabasePidFileName() { return QStringLiteral("Korvalune2Database.pid"); }
    static QString getDatabaseErrorLogFileName() { return QStringLiteral("Korvalune2DataBase.err"); }
    // The transactional engine the schema names "VXXT" is InnoDB on the
    // database server this system runs; this is the one place of that choice.
    static QString getDatabaseStorageEngine() { return QStringLiteral("InnoDB"); }
    // InnoDB keeps a table's rows and indexes in one file per table.
    static QString getFileTableDataFileName() { return QStringLiteral("tbl_file.ibd"); }
    static QString getFileTableIndexFileName() { return QStringLiteral("tbl_file.ibd"); }

    // Service endpoints (deployment settings).
    static QString getNotificationServerHost();
    static QString getMediaServerHost();

private:
    CGlobalData();
    CGlobalData(const CGlobalData&) = delete;
    CGlobalData& operator=(const CGlobalData&) = delete;

    void init();
    void updateQualifiedUserName();
    // Derived path of a cached getter: the cache when filled, else base + name.
    static QString cachedPath(const QString& cache, const QString& base, const QString& name, bool absolute);
    QString dataBase();
    QString applicationBase() const;

    CXMLStartupReaderWriter* m_StartupSettings = nullptr;
    bool m_StartupSettingsLoaded = false;
    QString m_ApplicationPath;
    unsigned int m_PasswordIncorrectCount = 0;
    QString m_DatabaseOptionFilePath;
    QString m_UserDataPath;
    QString m_DefaultFileTypesFile;
    QString m_FileTypesPath;
    QString m_DefaultServerAccessKeyFile;
    QList<int> m_VersionCounts;
    QString m_Distributor;
    QString m_GlobalDeviceID;
    bool m_AccountActive = true;
    bool m_KDESession = false;
    bool m_PasswordIncorrect = false;
    QString m_InstallType;
    QString m_CompressionFilterFile;
    int m_DeviceId = 0;
    QString m_DeviceName;
    QString m_LogsForSendPath;
    QString m_LogPath;
    QString m_MediaPath;
    QString m_RemoteSupportTool;
    QString m_NQVPath;
    QString m_RemoteServerAccessKeysPath;
    QString m_RuleEncodedDataFile;
    QString m_RuleBinaryDataFile;
    QString m_RuleEnginePath;
    QString m_ConstructsFile;
    QString m_RulesFile;
    QString m_ServerAccessKeysPath;
    QString m_TempPath;
    QString m_TransferInPath;
    QString m_TransferOutPath;
    QString m_DataPath;
    QString m_UserEmail;
    int m_UserId = 0;
    QString m_UserName;
    QString m_QualifiedUserName;
    QString m_MD5Password;
    QString m_SHA256Password;
    QString m_MediaFileHashes;
    QString m_DatabaseDataPath;
    QString m_DatabaseBackupPath;
    QString m_DatabasePath;
    QString m_DatabaseSchemaPath;
    QString m_OSName;
    QString m_Version;
    QString m_RegServerName;
    QString m_RegServerPath;
    QString m_RegServerURL;
    bool m_PortableApps = false;
    bool m_Portable = false;
    QString m_Language;
    QString m_SystemUserName;
    int m_UpdateAvailable = 0;
    // The object is reached from every thread: the caches that fill on first
    // use are read and written under this lock. A cache is filled from a value
    // computed outside it, so that no file or log access runs locked.
    mutable QMutex m_CacheMutex;

    static QMap<QString, QString> m_TranslationMap;
};
