#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "threading/logging/CLog.h"

class CCore;
class CFileModelController;
class CHistoryModelController;
class CLogBackup;
class CLogBackupThread;
class CRegistration;
class CSpaceController;
class CStartUpDatabaseSteps;
class CStartUpEventListener;
class CUserModelController;
class CVersionModelController;
class QWidget;

// Brings a prepared process to the point where the event loop can run, and
// takes it down again: a fixed list of steps in the main thread, each
// announced on the splash screen; the first step that fails ends the start
// after telling the user why. The sequence itself knows no window: the splash
// screen, the message boxes and the main window receive its signals.
class CStartUp : public QObject
{
    Q_OBJECT
    friend class tst_CStartUp;

public:
    // Makes the main window when the start runs with a user interface.
    using TMainWindowFactory = std::function<QWidget*()>;

    CStartUp();
    ~CStartUp() override;

    bool startUp(bool showSplash);

    void setMainWindowFactory(const TMainWindowFactory& factory) { m_MainWindowFactory = factory; }
    QWidget* getMainForm() const { return m_MainForm; }
    CStartUpEventListener* getStartUpEventListener() const { return m_StartUpEventListener; }
    CCore* getCore() const { return m_Core; }
    bool isDataBaseRunning() const { return m_DataBaseRunning; }
    // True when startUp ended early because the process was asked to stop
    // (SIGTERM, "shutdown"); what the start had brought up is taken down again.
    bool isStoppedByRequest() const { return m_StoppedByRequest; }

    bool startLogging(const QString& logPath, quint32 defaultLevel, quint32 fileMode, quint32 namingMode,
                      bool shortTags);
    void stopLogging();

signals:
    void doNewStep(const QString& text);
    // A line of progress inside a step that runs long.
    void doProgress(const QString& text);
    void doShowSplashScreen();
    void doHideSplashScreen();
    // A failure the user must acknowledge; the start ends after it.
    void doCriticalMessage(const QString& title, const QString& text);
    // A page the user must see in the browser (the download of a new version).
    void doOpenUrl(const QString& url);
    // The start is through and runs interactively.
    void doShowMainWindow();

public slots:
    void onTermination();
    void onReadyToStartCore();

private:
    using TRegistrationFactory = std::function<std::unique_ptr<CRegistration>()>;
    using TStopRequest = std::function<bool()>;

    void createSplashScreen();
    void hideSplashScreen();
    void showCriticalMessage(const QString& title, const QString& text);
    // Announces the next step (a null text announces nothing); false when a
    // stop request ends the start before it.
    bool newStep(const char* text);
    bool stopRequested();
    bool isGuiEnabled() const;

    bool saveOldLogs();
    static quint32 logLevelFromMarkers(const QString& dataPath, quint32 defaultLevel);

    bool checkStartupSettings();
    bool checkRegistration();
    void checkRemovableDevice();
    bool checkMySqlClientVersion();
    bool checkForRestoreDB();
    bool checkForUpdates();
    bool checkVersionExpired();
    bool startDataBase();
    bool checkClientServerVersion();
    void resetSpacesAfterUpdate();
    // Launches the server's shutdown without waiting; false when it could not be launched.
    bool shutDownDataBase();
    bool checkSchema();
    bool checkConsistency();
    bool checkSAK();
    bool checkWebDAVSettings();
    bool initDataModels();
    void checkSpaceFolders(bool interactive);
    bool initApplication();
    void cleanUpFragments();
    // Empties a folder, its subfolders included, and keeps the folder.
    static bool cleanDirectory(const QString& path);
    static QString getToDeletePath();

    TMainWindowFactory m_MainWindowFactory;
    QWidget* m_MainForm = nullptr;
    CCore* m_Core = nullptr;
    CSpaceController* m_SpaceController = nullptr;
    CFileModelController* m_FileModelController = nullptr;
    CUserModelController* m_UserModelController = nullptr;
    CVersionModelController* m_VersionModelController = nullptr;
    CHistoryModelController* m_HistoryModelController = nullptr;
    CLog m_Log;
    CLogBackup* m_LogBackup = nullptr;
    CLogBackupThread* m_LogBackupThread = nullptr;
    CStartUpEventListener* m_StartUpEventListener = nullptr;
    QString m_ServerVersion;
    QString m_ClientVersion;
    bool m_ShowSplash = false;
    bool m_UpdateDone = false;
    bool m_DataBaseRunning = false;
    TRegistrationFactory m_RegistrationFactory;
    // Asked before every step; the process's SIGTERM by default.
    TStopRequest m_StopRequested;
    bool m_StoppedByRequest = false;
    // The database steps of the sequence and the server control behind them.
    CStartUpDatabaseSteps* m_DataBaseSteps = nullptr;
};
