#pragma once

#include <QObject>
#include <QString>

class CDataBase;

// The database steps of the start-up sequence, in the order the sequence runs
// them: the client library's version, a pending restore, the revision
// upgrade, the server start, the version rule of client and server, and the
// consistency step (preceded, after an upgrade, by the reset of the spaces).
// Each returns the step's result; the sequence shows its own failure message
// where the step does not. The steps know no window: what the user should see
// leaves through the signals, which the splash screen and the message boxes
// receive. Main thread only.
class CStartUpDatabaseSteps : public QObject
{
    Q_OBJECT

public:
    // The server control defaults to the process-wide one.
    explicit CStartUpDatabaseSteps(CDataBase* dataBase = nullptr, QObject* parent = nullptr);
    ~CStartUpDatabaseSteps() override;

    bool checkMySqlClientVersion();
    bool checkForRestoreDB();
    // A failed upgrade announces the failure message for its result code.
    bool checkForUpdates();
    // The recovery and repair progress lines of the server control go out
    // as doProgress.
    bool startDataBase();
    bool checkClientServerVersion();
    // The reset of the spaces after an upgrade; the sequence runs it before
    // checkConsistency when getUpdateDone() is true.
    void resetSpacesAfterUpdate();
    // The first part of the consistency step: the running server must hold
    // every table of the schema. When it lost tables, what is left is set
    // aside and the database is restored from the backup when that was made
    // at the installed revision, else made anew from the template; false
    // when neither gives the whole schema, or when the tables cannot be read.
    bool checkSchema();
    bool checkConsistency();
    bool checkAutostartSettings();

    QString getClientVersion() const { return m_ClientVersion; }
    QString getServerVersion() const { return m_ServerVersion; }
    bool getUpdateDone() const { return m_UpdateDone; }
    // Whether this process holds the server; the termination updates it after
    // its shutdown.
    bool isDataBaseRunning() const { return m_DataBaseRunning; }
    void setDataBaseRunning(bool running) { m_DataBaseRunning = running; }
    // Whether the upgrade step found the data folder at a lower revision.
    bool hasRevisionChanged() const { return m_RevisionChanged; }

    // The text of the upgrade failure message for a result code (title
    // "Update fehlgeschlagen!").
    static QString updateFailureTitle();
    static QString updateFailureText(quint32 code);
    // The message of a schema that could not be restored (title "Fehler").
    static QString schemaFailureText();

signals:
    // A failure the user must be told of before the start ends.
    void doCriticalMessage(const QString& title, const QString& text);
    // A line of progress while a step runs long.
    void doProgress(const QString& text);

private:
    enum TSchemaState
    {
        eWholeSchema,
        eTablesMissing,
        eUnknownSchema
    };
    TSchemaState schemaState();
    // Whether the backup archive was made since the installation reached its
    // revision: an older one holds the tables of an older revision.
    static bool isBackupOfThisRevision(const QString& archive);

    CDataBase* m_DataBase;
    QString m_ClientVersion;
    QString m_ServerVersion;
    bool m_ClientIsConnectorC = false;
    bool m_UpdateDone = false;
    bool m_DataBaseRunning = false;
    bool m_RevisionChanged = false;
};
