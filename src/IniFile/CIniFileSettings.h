#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkProxy>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "IniFile/CVersionNumber.h"
#include "threading/CSingleton.h"

class QSettings;

// Names shared with the proxy and profile dialogs.
namespace KLProxySettings
{
extern const QString s_Group;
extern const QString s_Host;
extern const QString s_Password;
extern const QString s_Port;
extern const QString s_Type;
extern const QString s_UserName;
} // namespace KLProxySettings

namespace KLUserProfile
{
extern const QString s_Group;
extern const QString s_Firstname;
extern const QString s_Lastname;
extern const QString s_Email;
extern const QString s_Phone;
extern const QString s_Mobile;
extern const QString s_Miscellaneous;
} // namespace KLUserProfile

// The user preferences: one INI file "Korvalune.ini" in the user's
// configuration folder, or beside the program in a portable installation.
// Each key has one typed getter that knows its default.
//
// One QSettings object serves every thread. The group operations change its
// current group, so every operation runs under one lock.
class CIniFileSettings : public CSingleton<CIniFileSettings>
{
    friend class CSingleton<CIniFileSettings>;

public:
    ~CIniFileSettings() override;

    // The file the preferences live in.
    QString getFileName() const;

    // ---- Generic operations -----------------------------------------------
    void remove(const QString& key);
    void sync();
    void setValueInGroup(const QString& group, const QString& key, const QStringList& value);
    void setGroupValues(const QString& group, const QMap<QString, QVariant>& values);
    QMap<QString, QVariant> getGroupValues(const QString& group) const;
    void setUserProfile(const QMap<QString, QVariant>& profile);
    QMap<QString, QVariant> getUserProfile() const;
    // The built-in folder for new spaces; created when missing.
    QString getUserSpacePath() const;

    // ---- communication ----------------------------------------------------
    QString getUpdateUrl() const;
    void setUpdateUrl(const QString& url);
    bool isVersionExpired() const;
    void setVersionExpired(bool expired);
    QByteArray getUserAgent() const;
    void setUserAgent(const QByteArray& agent);
    // Seconds; anything below 60 reads as 60.
    uint getPollInterval() const;
    void setPollInterval(uint seconds);
    uint getPorts();
    void setPorts(uint ports);
    quint64 getBlockSize();
    void setBlockSize(quint64 size);
    quint64 getTimeout();
    bool getUseBlocks() const;
    void setUseBlocks(bool useBlocks);
    bool getParseKL1LogStrict() const;
    void setParseKL1LogStrict(bool strict);
    bool getStartDBWithPort() const;
    void setStartDBWithPort(bool withPort);
    QString getPingUrl();

    // ---- paths --------------------------------------------------------------
    QString getDefaultArchivGroup() const;
    void setDefaultArchivGroup(const QString& group);
    QString getDepotFilesPath() const;
    void setDepotFilesPath(const QString& path);
    QString getNQVFilesPath() const;
    void setNQVFilesPath(const QString& path);
    bool hasDepotFilesPaths() const;
    // The passphrase of the recovery files. Its default is the built-in
    // settings-file key, so that another installation (after a lost disk, on
    // another computer) reads the files and their copies; a deployment may
    // choose its own. An empty value means the default.
    QString getRecoveryFileKey() const;
    void setRecoveryFileKey(const QString& key);
    QString getDefaultSpacesFolder();
    void setDefaultSpacesFolder(const QString& folder);
    void setInstallDir(const QString& folder);

    // ---- gui ----------------------------------------------------------------
    bool getShowInFileSystem() const;
    void setShowInFileSystem(bool show);
    uint getFontSize() const;
    void setFontSize(uint size);
    QString getSideWindowState(const QString& page, uint& pageNumber) const;
    void setSideWindowState(const QString& page, const QString& widgetName);
    QMap<QString, QString> getSideWindowWidgets() const;

    // ---- general and hints --------------------------------------------------
    bool getStartGUI() const;
    bool isOnline() const;
    void setOnline(bool online);
    // Megabytes a log file may reach before it is moved aside and started
    // afresh: 16 unless set, and from 1 to 2048.
    uint getLogFileSizeMB() const;
    void setLogFileSizeMB(uint megabytes);
    bool getUpdateCheck() const;
    void setUpdateCheck(bool check);
    CVersionNumber getDisabledUpdateVersion() const;
    void setDisabledUpdateVersion(const CVersionNumber& version);
    int getAutoStart() const;
    void setAutoStart(int state);
    int getTrayMessages() const;
    void setTrayMessages(int state);
    int getHashCompareBlobs() const;
    int getAlwaysCreateVersionForReplacedFiles() const;
    void setAlwaysCreateVersionForReplacedFiles(int state);
    int getScanOnFailure() const;
    void setScanOnFailure(int state);
    int getScanAtStart() const;
    void setScanAtStart(int state);
    bool getBackupDBAtStartUp() const;
    // The login of the local database server; "root" without a password
    // unless the preferences name another.
    QString getDatabaseUser() const;
    QString getDatabasePassword() const;
    void setDatabaseUser(const QString& user);
    void setDatabasePassword(const QString& password);
    bool getBackupDBAtRevisionUpdate() const;
    void setBackupDBAtRevisionUpdate(bool backup);
    bool getCheckForMultipleDatabaseXTRs() const;
    void setCheckForMultipleDatabaseXTRs(bool check);
    int getShowWelcome() const;
    void setShowWelcome(int state);

    // ---- dialogs, sync, archiv, server --------------------------------------
    bool getShowPathWarningDialog() const;
    void setShowPathWarningDialog(bool show);
    bool getStopAtPathTooLong() const;
    void setStopAtPathTooLong(bool stop);
    bool getAutoAcceptInvitations() const;
    bool getSyncStopOnFailure() const;
    void setSyncStopOnFailure(bool stop);
    bool getSyncShowPathWarning() const;
    void setSyncShowPathWarning(bool show);
    bool getArchiveCacheEnabled() const;
    void setArchiveCacheEnabled(bool enabled);
    qint64 getArchiveCacheSize() const;
    void setArchiveCacheSize(qint64 size);
    uint getArchiveCacheCleanupInterval() const;
    void setArchiveCacheCleanupInterval(uint milliseconds);
    QString getDefaultAccessKey(const QString& folder, const QString& name) const;
    void setDefaultAccessKey(const QString& path);

    // ---- ProxySettings ------------------------------------------------------
    // Fills the proxy and returns the stored kind (0: found automatically).
    int getProxySettings(QNetworkProxy& proxy) const;
    void setProxySettings(const QNetworkProxy& proxy, int kind);

private:
    CIniFileSettings();

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);

    mutable QRecursiveMutex m_Mutex;
    QSettings* m_Settings = nullptr;
};
