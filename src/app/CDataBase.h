#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "threading/CSingleton.h"

class CDBConnection;
class CDataBasePrivate;

// The one process-wide control of the local database server: it starts the
// server of this installation on its own data folder through the server's
// start script, recognises a server that already runs, stops it through the
// admin program and reads the versions of client library and server. It also
// looks after the server's data folder: creation from the template, the wait
// while the engine recovers after a crash, the repair of marked tables, the
// engine's surplus table files, and backup and restore of the database folder.
//
// The server never stops by itself: it runs until shutDown is called, also
// beyond the end of this object. Every operation runs in the main thread, logs
// its failures and never lets an exception out.
//
// The system's storage engine runs here as InnoDB, which keeps one table file
// per table ("tbl_*.ibd") and recovers after a crash inside the server's
// start, reporting it in the server's error log only. What the engine of the
// system left in files of its own, this object derives for InnoDB:
// - the recovery file stands for the crash recovery that the error log of the
//   current server start reports until the server is ready;
// - the repair marker is written by this object when it finds that the server
//   of this installation was killed (a pid file that names an ended process),
//   naming every table of the schema, and emptied once they were repaired;
// - the row files "tbl_*.xtr" are the table files "tbl_*.ibd", named by the
//   table before the first "-" or ".".
class CDataBase : public QObject, public CSingleton<CDataBase>
{
    Q_OBJECT
    friend class CSingleton<CDataBase>;

public:
    // The waits of the start and stop; the defaults are the system's.
    struct TTimings
    {
        int m_LaunchWaitMs = 30000;
        int m_PauseAfterLaunchMs = 1000;
        int m_RecoveryWaitMs = 120000;
        int m_VersionAttempts = 1200;
        int m_VersionIntervalMs = 500;
        int m_AdminWaitMs = 30000;
        // A server whose shutdown this process launched is awaited this long
        // before a new start; so is a server that runs and does not answer
        // yet (or any more) before it is taken for started or stopped.
        int m_StoppingServerWaitMs = 60000;
        // A start script that was ended, until it is seen gone.
        int m_ScriptEndWaitMs = 5000;
    };

    ~CDataBase() override;

    // ---- the server process --------------------------------------------------
    bool startUp();
    bool isRunning();
    bool shutDown(bool wait);
    bool getClientVersion(QString& version);
    bool getServerVersion(QString& version);
    // The admin password file of a shutdown launched without waiting is
    // removed once the admin program has ended, waiting for that at most the
    // given time; also a file left behind by an earlier process goes.
    void removeAdminPasswordFile(int waitMs);

    // Whether the library that answered the last getClientVersion is the
    // server's Connector/C, whose versions are not the server's.
    bool isClientConnectorC() const { return m_ClientIsConnectorC; }
    // The least server version this program works with, and the rule for a
    // Connector/C client: the library from 3.0 on with a server from the least
    // version on. Another client must carry the server's own version.
    static QString minimumServerVersion() { return QStringLiteral("10.11.0"); }
    static bool versionsMatch(const QString& clientVersion, const QString& serverVersion, bool clientIsConnectorC);

    // ---- the data folder -----------------------------------------------------
    bool checkDataBaseInit();
    void checkForRecovery(int timeoutMs);
    bool checkForRepairPending();
    QMap<QString, QStringList> groupXTRsByTable();
    bool hasMultipleDataBaseXTRs();
    bool deleteOldDataBaseXTRs();
    bool backupDB(const QString& archiveName, bool overwrite);
    bool restoreDB(const QString& archiveName, bool deleteArchive);

    // The tables of the schema that the running server does not hold; false
    // when the server could not be asked.
    bool getMissingTables(QStringList& missing);
    // Stops the server and moves the server data folder aside, to a new
    // folder named getIncompleteDataFolder() + "_" + the time; true also when
    // there is none.
    bool setDataFolderAside();
    static QString getIncompleteDataFolder();
    // Stops the server, removes the server data folder and makes a new one
    // from the template; the caller starts the server again.
    bool renewDataFolder();
    // The template is unpacked into this sibling of the server data folder
    // and renamed into place once complete: a start killed meanwhile leaves
    // no half-made data folder, only this one, which the next start makes again.
    static QString getUnpackingDataFolder();

    // The InnoDB form of the engine's recovery report: whether the error log
    // text of one server start reports a crash recovery still running, and its
    // progress figure (the share of the redo log read, in per cent).
    static bool recoveryReported(const QString& errorLogText, QString& progress);
    // The table of a table file name: the part before the first "-" or ".".
    static QString tableOfTableFile(const QString& fileName);
    // The pattern of the engine's table files and the repair marker's folder.
    static QString tableFilePattern() { return QStringLiteral("tbl_*.ibd"); }

    const TTimings& getTimings() const { return m_Timings; }
    void setTimings(const TTimings& timings) { m_Timings = timings; }
    bool isBackupDone() const { return m_BackupDone; }

signals:
    void recoveryProgress(QString text);
    void repairProgress(QString text);

private:
    CDataBase();

    bool startServer();
    bool waitForStoppingServer();
    // How a running server of this data folder behaves within the waiting time.
    enum TServerState
    {
        eAnswers,
        eGone,
        eSilent
    };
    TServerState awaitAnswerOrEnd();
    // Ends the start scripts of this data folder (they ignore SIGTERM), so
    // that none starts a server again.
    void endStartScripts();
    // The table names of the repair marker that name a table of the schema;
    // false when a name is refused.
    bool acceptedTableNames(const QStringList& names, QStringList& accepted);
    // The tables the server holds in the schema.
    bool schemaTables(QStringList& tables);
    bool stopForDataFolderChange(const char* purpose);
    // A connection of its own to the server, with no default database.
    static CDBConnection* serverConnection(const QString& name);
    void writeRepairMarkerAfterKill();
    QString currentErrorLogText() const;
    bool removeRecursively(const QString& path);

    CDataBasePrivate* m_Private;
    bool m_BackupDone = false;
    bool m_ClientIsConnectorC = false;
    // Set when this process launched a shutdown whose server may still run.
    bool m_ShutdownLaunched = false;
    // The admin program of a shutdown that was not awaited and the password
    // file it reads.
    qint64 m_AdminPid = 0;
    QString m_AdminPasswordFile;
    // Size of the error log when this process launched the server: what
    // follows belongs to that start.
    qint64 m_ErrorLogOffset = -1;
    TTimings m_Timings;
};
