#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include "threading/CSingleton.h"

// The device's start-up identity, kept from run to run in the encrypted file
// "startUp.xml" with the backup copy "startUp.xml.old". The store does not
// interpret the values; CGlobalData copies them in and out.
class CXMLStartupReaderWriter : public CSingleton<CXMLStartupReaderWriter>
{
    friend class CSingleton<CXMLStartupReaderWriter>;

public:
    ~CXMLStartupReaderWriter() override;

    // The thirteen keys in the order they are written.
    static QStringList keys();

    void setFileName(const QString& path);
    void setBackupFileName(const QString& path);
    QString getFileName() const;
    QString getBackupFileName() const;

    void setValues(const QHash<QString, QString>& values);
    QHash<QString, QString> getValues() const;
    void setValue(const QString& key, const QString& value);

    QString getDeviceName() const { return trimmedValue(QStringLiteral("DEVICENAME")); }
    void setDeviceName(const QString& value) { setValue(QStringLiteral("DEVICENAME"), value); }
    QString getDeviceId() const { return trimmedValue(QStringLiteral("DEVICEID")); }
    void setDeviceId(const QString& value) { setValue(QStringLiteral("DEVICEID"), value); }
    QString getUserName() const { return trimmedValue(QStringLiteral("USERNAME")); }
    void setUserName(const QString& value) { setValue(QStringLiteral("USERNAME"), value); }
    QString getUserEmail() const { return trimmedValue(QStringLiteral("USEREMAIL")); }
    void setUserEmail(const QString& value) { setValue(QStringLiteral("USEREMAIL"), value); }
    QString getUserId() const { return trimmedValue(QStringLiteral("USERID")); }
    void setUserId(const QString& value) { setValue(QStringLiteral("USERID"), value); }
    QString getMD5Password() const { return trimmedValue(QStringLiteral("MD5PASSWD")); }
    void setMD5Password(const QString& value) { setValue(QStringLiteral("MD5PASSWD"), value); }
    QString getSHA256Password() const { return trimmedValue(QStringLiteral("SHA256PASSWD")); }
    void setSHA256Password(const QString& value) { setValue(QStringLiteral("SHA256PASSWD"), value); }
    QString getGlobalDeviceID() const { return trimmedValue(QStringLiteral("GlobalDeviceID")); }
    void setGlobalDeviceID(const QString& value) { setValue(QStringLiteral("GlobalDeviceID"), value); }
    QString getRegServerName() const { return trimmedValue(QStringLiteral("REGSERVERNAME")); }
    void setRegServerName(const QString& value) { setValue(QStringLiteral("REGSERVERNAME"), value); }
    QString getRegServerURL() const { return trimmedValue(QStringLiteral("REGSERVERURL")); }
    void setRegServerURL(const QString& value) { setValue(QStringLiteral("REGSERVERURL"), value); }
    QString getRegServerPath() const { return trimmedValue(QStringLiteral("REGSERVERPATH")); }
    void setRegServerPath(const QString& value) { setValue(QStringLiteral("REGSERVERPATH"), value); }
    QString getUpdateAvailable() const { return trimmedValue(QStringLiteral("UPDATEAVAILABLE")); }
    void setUpdateAvailable(const QString& value) { setValue(QStringLiteral("UPDATEAVAILABLE"), value); }
    QString getDistributor() const { return trimmedValue(QStringLiteral("DISTRIBUTOR")); }
    void setDistributor(const QString& value) { setValue(QStringLiteral("DISTRIBUTOR"), value); }

    // Loads the settings file, falling back to the backup copy.
    bool loadData();
    // Saves to the settings file; when that fails, to the backup copy (and
    // still answers false).
    bool saveData();

private:
    CXMLStartupReaderWriter();

    QString trimmedValue(const QString& key) const;
    // Both run under the lock their caller holds.
    bool loadDataFile(const QString& path);
    bool saveDataFile(const QString& path);

    mutable QMutex m_Mutex;
    bool m_IsLoaded = false;
    QString m_FileName;
    QString m_BackupFileName;
    QHash<QString, QString> m_Values;
};
