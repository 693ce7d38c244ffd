#pragma once

#include <QString>

// The one process-wide object that every subsystem asks for runtime facts that
// are not user preferences: folders, the device's identity, runtime flags and
// the fixed names shared between modules.
class CGlobalData
{
public:
    static CGlobalData* instance();
    virtual ~CGlobalData();

    // The program's folder and the data folder, each ending with "/".
    QString getApplicationPath() const;
    QString getDataPath();

    // Fixed names shared between modules.
    QString getSettingsFileKey() const;
    QString getCompressionFilterFile(bool absolute);

    int getDatabaseConnectionType() const { return 1; }
    QString getDatabaseHost() const { return QStringLiteral("localhost"); }
    int getDatabasePort() const { return 3333; }
    QString getDatabaseUser() const { return QStringLiteral("root"); }
    QString getDatabasePassword() const { return QString(); }
    QString getDatabaseName() const { return QStringLiteral("kl2"); }
    QString getDatabaseConnectOptions() const { return QStringLiteral("MYSQL_OPT_RECONNECT=1;CLIENT_FOUND_ROWS=1"); }
    QString getDatabaseSocketFileName() const { return QStringLiteral("mysql.sock"); }
    QString getDatabaseAdminProgram() const { return QStringLiteral("mysqladmin"); }
    QString getDatabaseServerProgram(bool startScript) const
    {
        return startScript ? QStringLiteral("mysqld_safe") : QStringLiteral("Korvalune2Database");
    }
    QString getDatabasePidFileName() const { return QStringLiteral("Korvalune2Database.pid"); }
    QString getDatabaseErrorLogFileName() const { return QStringLiteral("Korvalune2DataBase.err"); }

    // This device's global id (start-up key GlobalDeviceID): every new event names it as its maker.
    QString getGlobalDeviceID() const;
    void setGlobalDeviceID(const QString& globalDeviceID);

private:
    CGlobalData();
    CGlobalData(const CGlobalData&) = delete;
    CGlobalData& operator=(const CGlobalData&) = delete;

    QString m_ApplicationPath;
    QString m_CompressionFilterFile;
    QString m_DataPath;
    QString m_GlobalDeviceID;
};
