#include "app/CStartUp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QNetworkReply>
#include <exception>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "RegServerCom/CRegistration.h"
#include "app/CDataBase.h"
#include "archiveManager/CArchiveManager.h"
#include "app/CGUIFileEventBuffer.h"
#include "app/CGenerateEvent.h"
#include "KL2DataModules/CSpaceController.h"
#include "app/CKorvaluneModuleFactory.h"
#include "app/CRevisionUpdates.h"
#include "app/CSigTermRelay.h"
#include "app/CStartUpDatabaseSteps.h"
#include "app/CStartUpEvent.h"
#include "core/CCore.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "core/CWatchDog.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/CLogBackup.h"
#include "threading/logging/CLogBackupThread.h"
#include "threading/logging/createLogStream.h"
#include "KLDeployment.h"
#include "threading/logging/quoted.h"

namespace
{
// The registration server the default start-up settings name.
QString defaultRegServerURL()
{
    return QString::fromUtf8(KL_REGISTRATION_SERVER_HOST);
}

bool copyFileOver(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}
} // namespace

// ---- Construction and end ---------------------------------------------------------

CStartUp::CStartUp()
    : QObject(nullptr)
    , m_Log(QStringLiteral("log.log"))
{
    bool connResult =
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CStartUp::onTermination);
    KL_THROW_ASSERT(connResult);
    m_StartUpEventListener = new CStartUpEventListener();
    connResult = connect(m_StartUpEventListener, &CStartUpEventListener::receivedStartUpEvent, this,
                         &CStartUp::onReadyToStartCore);
    KL_THROW_ASSERT(connResult);

    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
    qRegisterMetaType<QList<quint32>>("QList<quint32>");
    qRegisterMetaType<quint8>("quint8");

    m_RegistrationFactory = []() { return std::unique_ptr<CRegistration>(new CRegistration()); };
    m_StopRequested = []() { return CSigTermRelay::isQuitRequested(); };
    m_DataBaseSteps = new CStartUpDatabaseSteps(nullptr, this);
    connResult = connect(m_DataBaseSteps, &CStartUpDatabaseSteps::doCriticalMessage, this,
                         &CStartUp::showCriticalMessage) &&
                 connect(m_DataBaseSteps, &CStartUpDatabaseSteps::doProgress, this, &CStartUp::doProgress);
    KL_THROW_ASSERT(connResult);
}

CStartUp::~CStartUp()
{
    const bool dataBaseRunning = m_DataBaseRunning;
    // The window, the core and the controllers live until the process ends.
    m_MainForm = nullptr;
    m_Core = nullptr;
    m_SpaceController = nullptr;
    m_FileModelController = nullptr;
    m_UserModelController = nullptr;
    m_VersionModelController = nullptr;
    m_HistoryModelController = nullptr;
    if (dataBaseRunning)
        shutDownDataBase();
    // The password file that the admin program of the last shutdown reads
    // does not outlive the run.
    CDataBase::instance()->removeAdminPasswordFile(CDataBase::instance()->getTimings().m_AdminWaitMs);
    stopLogging();
    disconnect();
    delete m_StartUpEventListener;
    m_StartUpEventListener = nullptr;
}

bool CStartUp::isGuiEnabled() const
{
    return CIniFileSettings::instance()->getStartGUI();
}

// ---- The sequence -----------------------------------------------------------------

bool CStartUp::stopRequested()
{
    if (m_StoppedByRequest)
        return true;
    if (!m_StopRequested || !m_StopRequested())
        return false;
    // The quit that SIGTERM queues is lost before the event loop runs: the
    // start ends here and takes down what it has brought up so far.
    KL_DEBUG << "stop requested during the start-up: shutting down";
    m_StoppedByRequest = true;
    hideSplashScreen();
    onTermination();
    return true;
}

bool CStartUp::newStep(const char* text)
{
    if (stopRequested())
        return false;
    if (!text)
        return true;
    KL_DEBUG << "start-up step:" << QString::fromLatin1(text).trimmed();
    if (m_ShowSplash)
        emit doNewStep(tr(text));
    return true;
}

bool CStartUp::startUp(bool showSplash)
{
    m_ShowSplash = showSplash;
    m_StoppedByRequest = false;
    // The network settings are not part of this build; their re-read is
    // where the transfer side will hook in.
    KL_DEBUG << "network settings: nothing to re-read in this build";

    if (stopRequested())
        return false;
    if (m_ShowSplash)
        createSplashScreen();

    if (!newStep("\tPruefe Startup Settings...\n"))
        return false;
    if (!checkStartupSettings()) {
        showCriticalMessage(tr("StartUpSettings"), tr("No startup settings found."));
        return false;
    }

    if (CGlobalData::instance()->getUserName().isEmpty()) {
        if (!newStep("\tPruefe Registrierungsdaten...\n"))
            return false;
        if (!checkRegistration())
            return false;
    }

    if (!newStep(nullptr))
        return false;
    checkRemovableDevice();

    if (!newStep("\tPruefe Datenbank Version...\n"))
        return false;
    if (!checkMySqlClientVersion())
        return false;

    if (!newStep("\tPruefe auf Datenbankwiederherstellung...\n"))
        return false;
    if (!checkForRestoreDB()) {
        showCriticalMessage(tr("Wiederherstellen der Datenbank fehlgeschlagen!"),
                            tr("Das Wiederherstellen der Datenbank nach vorherigem Fehler ist fehlgeschlagen. Bitte "
                               "wenden Sie sich an den Support!"));
        return false;
    }

    if (!newStep("\tPruefe Updates...\n"))
        return false;
    if (!checkForUpdates())
        return false;
    if (!checkVersionExpired())
        return false;

    if (!newStep("\tStarte Datenbank...\n"))
        return false;
    if (!startDataBase()) {
        showCriticalMessage(tr("Fehler"), tr("Korvalune Datenbank konnte nicht gestartet werden."));
        return false;
    }

    if (!newStep("\tPruefe Client und Server Version...\n"))
        return false;
    if (!checkClientServerVersion()) {
        showCriticalMessage(tr("Fehler"), tr("Korvalune Datenbank Client- (%1) und Server-Komponente (%2) stimmen "
                                             "nicht ueberein.")
                                              .arg(m_ClientVersion, m_ServerVersion));
        return false;
    }

    if (!newStep("\tKonsistenzcheck...\n"))
        return false;
    // The space keys and passwords in the database are sealed for the
    // registered user: the consistency check already reads the space rows.
    CDBSpaceSecrets::setAccountName(CGlobalData::instance()->getUserName());
    if (!checkSchema()) {
        showCriticalMessage(tr("Fehler"), CStartUpDatabaseSteps::schemaFailureText());
        return false;
    }
    if (m_UpdateDone)
        resetSpacesAfterUpdate();
    if (!checkConsistency())
        return false;

    if (!newStep("\tPruefe Server-Zugangs-Dateien...\n"))
        return false;
    if (!checkSAK())
        return false;

    if (!newStep("\tPruefe WebDAV Parameter...\n"))
        return false;
    if (!checkWebDAVSettings())
        return false;

    if (!newStep("\tInitialisiere Daten...\n"))
        return false;
    if (!initDataModels())
        return false;

    if (!newStep("\tPruefe Spaces...\n"))
        return false;
    checkSpaceFolders(m_ShowSplash);

    if (!newStep("\tInitialisiere Anwendung...\n"))
        return false;
    if (!initApplication())
        return false;

    if (!newStep(nullptr))
        return false;
    cleanUpFragments();

    if (!newStep("\tFertig...\n"))
        return false;

    if (isGuiEnabled() && m_ShowSplash) {
        hideSplashScreen();
        if (m_MainForm)
            emit doShowMainWindow();
    }
    KL_DEBUG << "ready";
    return true;
}

void CStartUp::createSplashScreen()
{
    if (isGuiEnabled())
        emit doShowSplashScreen();
}

void CStartUp::hideSplashScreen()
{
    if (isGuiEnabled())
        emit doHideSplashScreen();
}

void CStartUp::showCriticalMessage(const QString& title, const QString& text)
{
    KL_CRITICAL << "start-up failed:" << title << "-" << text;
    if (!isGuiEnabled())
        return;
    hideSplashScreen();
    emit doCriticalMessage(title, text);
}

void CStartUp::onReadyToStartCore()
{
    if (m_Core)
        m_Core->startCore();
}

// ---- Logging ------------------------------------------------------------------------

quint32 CStartUp::logLevelFromMarkers(const QString& dataPath, quint32 defaultLevel)
{
    static const struct
    {
        const char* name;
        quint32 level;
    } markers[] = {{"loglevel_debug", 4}, {"loglevel_warning", 3}, {"loglevel_critical", 2},
                   {"loglevel_fatal", 1}, {"loglevel_none", 0}};
    for (const auto& marker : markers) {
        if (QFileInfo::exists(dataPath + QLatin1String(marker.name)))
            return marker.level;
    }
    return defaultLevel;
}

bool CStartUp::startLogging(const QString& logPath, quint32 defaultLevel, quint32 fileMode, quint32 namingMode,
                            bool shortTags)
{
    CGlobalData* data = CGlobalData::instance();
    const QString dataPath = data->getDataPath();
    const bool oldLogsSaved = saveOldLogs();

    if (!m_LogBackupThread)
        m_LogBackupThread = new CLogBackupThread();
    if (!m_LogBackup) {
        const QString source = oldLogsSaved ? dataPath + QStringLiteral("logs_old") : logPath;
        m_LogBackup = new CLogBackup(source, data->getLogsBackupPath(true), QStringLiteral("logs.zip"), 5);
    }

    const quint32 level = logLevelFromMarkers(dataPath, defaultLevel);
    if (!QFileInfo(logPath).isDir())
        QDir().mkpath(logPath);

    m_Log.setMaxFileBytes(qint64(CIniFileSettings::instance()->getLogFileSizeMB()) * 1024 * 1024);
    if (!m_Log.start(logPath, level, fileMode, namingMode, shortTags)) {
        KL_CRITICAL << "failed to start logging";
        return false;
    }
    if (oldLogsSaved && !m_LogBackupThread->startThread(m_LogBackup, CBasicThread::eInheritPriority)) {
        KL_CRITICAL << "failed to start backing up logs";
    }
    return true;
}

bool CStartUp::saveOldLogs()
{
    return catchAndLog("saveOldLogs", false, [&] {
        CGlobalData* data = CGlobalData::instance();
        const QString dataPath = data->getDataPath();
        // Not the getter: it creates the folder, and a missing one means there
        // is nothing to keep.
        const QString logPath = dataPath + data->getLogPath(false);
        // The runtime data creates the folder: an empty one is no previous run's.
        if (!QFileInfo(logPath).isDir() || QDir(logPath).isEmpty())
            return false;

        catchAndLog("saveExternalLogs", [&] {
            const QString errorLog = data->getDatabaseErrorLogFile(true);
            if (QFileInfo::exists(errorLog)) {
                const QString name = CGlobalData::getDatabaseErrorLogFileName();
                if (!copyFileOver(errorLog, logPath + name)) {
                    KL_CRITICAL << "failed to copy" << name;
                }
            }
        });

        const QString oldLogs = dataPath + QStringLiteral("logs_old");
        if (QFileInfo::exists(oldLogs) && !QDir(oldLogs).removeRecursively()) {
            KL_CRITICAL << "failed to delete logs_old!";
            return false;
        }
        if (!QDir().rename(QDir::cleanPath(logPath), oldLogs)) {
            KL_CRITICAL << "failed to move logs!";
            return false;
        }
        return QFileInfo(oldLogs).isDir();
    });
}

void CStartUp::stopLogging()
{
    m_Log.stop();
    if (m_LogBackup)
        m_LogBackup->setAbort(true);
    if (m_LogBackupThread) {
        m_LogBackupThread->exitThread(0, 1000, true);
        // Deleted at once: the event loop may be gone already, so a deferred
        // delete would never run. A thread that does not end even when ended
        // hard is left to end with the process, and with it the backup it
        // works on.
        const bool ended = CBasicThread::stopAndDelete(m_LogBackupThread);
        m_LogBackupThread = nullptr;
        if (!ended)
            m_LogBackup = nullptr;
    }
    if (m_LogBackup) {
        delete m_LogBackup;
        m_LogBackup = nullptr;
    }
}

// ---- Start-up settings, registration, portable mode -----------------------------------

bool CStartUp::checkStartupSettings()
{
    KL_DEBUG << "checking startup.xml ...";
    CGlobalData* data = CGlobalData::instance();
    if (data->isStartupSettingsLoaded())
        return true;
    KL_CRITICAL << "startup.xml not loaded, creating default ...";
    data->setRegServerName(QStringLiteral("KorvaluneMaster"));
    data->setRegServerURL(defaultRegServerURL());
    data->setRegServerPath(QStringLiteral("/vxas/kl2as/reg/"));
    if (data->saveStartupSettings())
        data->loadStartupSettings();
    else
        KL_CRITICAL << "failed to save startup settings";
    return data->isStartupSettingsLoaded();
}

bool CStartUp::checkRegistration()
{
    if (!isGuiEnabled())
        return false;
    // The registration wizard is not part of this build. Rather than end
    // every first start here, the program runs without an account; the
    // wizard takes this place once it exists.
    KL_WARNING << "no registration wizard in this build: starting without an account";
    return true;
}

void CStartUp::checkRemovableDevice()
{
    CGlobalData* data = CGlobalData::instance();
    if (!data->isPortable())
        return;
    const QString optionFile = data->getDatabaseOptionFilePath(true);
    KL_DEBUG << "dbIniFileName" << quoted(optionFile);
    if (QFileInfo::exists(optionFile)) {
        KL_DEBUG << "Loesche dbIniFile" << quoted(optionFile);
        QFile::remove(optionFile);
    }
    KL_DEBUG << "Loesche IniFileSections: <paths> <server>";
    CIniFileSettings* settings = CIniFileSettings::instance();
    settings->remove(QStringLiteral("paths"));
    settings->remove(QStringLiteral("server"));
    settings->sync();
}

// ---- Database server ------------------------------------------------------------------

bool CStartUp::checkMySqlClientVersion()
{
    if (!m_DataBaseSteps->checkMySqlClientVersion())
        return false;
    m_ClientVersion = m_DataBaseSteps->getClientVersion();
    return true;
}

bool CStartUp::checkForRestoreDB()
{
    return m_DataBaseSteps->checkForRestoreDB();
}

bool CStartUp::checkForUpdates()
{
    m_DataBaseSteps->setDataBaseRunning(m_DataBaseRunning);
    m_UpdateDone = m_DataBaseSteps->checkForUpdates();
    return m_UpdateDone;
}

bool CStartUp::checkVersionExpired()
{
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (!settings->isVersionExpired())
        return true;
    // The flag says the registration server no longer serves this revision.
    // A start that has just brought the data folder to a new revision runs
    // a new program: the flag is the old one's and goes.
    if (m_UpdateDone && m_DataBaseSteps->hasRevisionChanged()) {
        settings->setVersionExpired(false);
        settings->setUpdateUrl(QString());
        settings->sync();
        return true;
    }
    const QString url = settings->getUpdateUrl();
    showCriticalMessage(tr("VersionExpired"),
                        tr("Ihre aktuell verwendete Korvalune Version erfordert ein Update.\nBitte klicken Sie OK, "
                           "damit ein Browser-Fenster fuer den Download einer neuen Korvalune-Version geoeffnet "
                           "wird!"));
    if (!url.isEmpty())
        emit doOpenUrl(url);
    return false;
}

bool CStartUp::startDataBase()
{
    if (m_DataBaseRunning)
        return true;
    m_DataBaseSteps->setDataBaseRunning(m_DataBaseRunning);
    const bool started = m_DataBaseSteps->startDataBase();
    // A server that came up but never answered is still this start's own:
    // the run that gives up stops it instead of leaving it behind.
    m_DataBaseRunning = m_DataBaseSteps->isDataBaseRunning() || (!started && CDataBase::instance()->isRunning());
    m_ServerVersion = m_DataBaseSteps->getServerVersion();
    return started;
}

bool CStartUp::checkClientServerVersion()
{
    return m_DataBaseSteps->checkClientServerVersion();
}

void CStartUp::resetSpacesAfterUpdate()
{
    m_DataBaseSteps->resetSpacesAfterUpdate();
}

bool CStartUp::shutDownDataBase()
{
    const bool launched = CDataBase::instance()->shutDown(false);
    m_DataBaseSteps->setDataBaseRunning(!launched);
    return launched;
}

bool CStartUp::checkSchema()
{
    return m_DataBaseSteps->checkSchema();
}

bool CStartUp::checkConsistency()
{
    return m_DataBaseSteps->checkConsistency();
}

// ---- Server access key and WebDAV settings --------------------------------------------

bool CStartUp::checkSAK()
{
    CGlobalData* data = CGlobalData::instance();
    const QString keyFile = data->getDefaultServerAccessKeyFile();
    if (keyFile.isEmpty() || QFileInfo::exists(keyFile))
        return true;
    std::unique_ptr<CRegistration> registration = m_RegistrationFactory();
    if (!registration)
        return true;
    registration->setRegServerURL(data->getRegServerURL());
    const QByteArray digest = data->getMD5Password().toLatin1();
    const int zero = digest.indexOf('\0');
    const QString digestText = QString::fromLatin1(zero < 0 ? digest : digest.left(zero));
    const QString document = registration->getDepot(data->getDeviceId(), digestText, data->getVersion());
    if (document.isEmpty())
        return true;
    CServerAccessKeyFile key;
    key.setCryptUserName(data->getUserName());
    key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
    if (key.loadFromString(document) && !key.save(keyFile, true, false)) {
        KL_CRITICAL << "Saving Default SQKH failed!";
    }
    return true;
}

bool CStartUp::checkWebDAVSettings()
{
    CGlobalData* data = CGlobalData::instance();
    const QString settingsPath = data->getDataPath() + CGlobalData::getWebDAVSettingsFileName();
    const QString templatePath = data->getApplicationPath() + QStringLiteral("WebDAVSettings_template.xml");
    if (QFileInfo::exists(settingsPath)) {
        QFile settings(settingsPath);
        if (!settings.open(QIODevice::ReadOnly)) {
            KL_CRITICAL << "failed to open:" << quoted(settingsPath);
            return false;
        }
        QFile pattern(templatePath);
        if (!pattern.open(QIODevice::ReadOnly)) {
            KL_CRITICAL << "failed to open:" << quoted(templatePath);
            return false;
        }
        const QByteArray current = settings.readAll();
        const QByteArray wanted = pattern.readAll();
        settings.close();
        pattern.close();
        if (current == wanted)
            return true;
    }
    return catchAndLog("copy WebDAV-Settings", false, [&] { return copyFileOver(templatePath, settingsPath); });
}

// ---- Data models, application objects, clean-up ---------------------------------------

bool CStartUp::initDataModels()
{
    // The modules learn the spaces through the space controller's load;
    // the other model controllers belong to the user interface's views.
    if (!m_SpaceController) {
        m_SpaceController = new CSpaceController();
        connect(m_SpaceController, &CSpaceController::doSetReadOnlySpace, CWatchDog::instance(),
                &CWatchDog::onSetReadOnlySpace);
    }
    m_SpaceController->onInitModel();
    return true;
}

void CStartUp::checkSpaceFolders(bool interactive)
{
    CRevisionUpdates updates;
    updates.checkSpacesPathAndResetTraffic(interactive);
    // Loaded again, so that the spaces are known with the folders and states
    // as the check left them.
    if (m_SpaceController)
        m_SpaceController->onInitModel();
}

bool CStartUp::initApplication()
{
    if (isGuiEnabled() && !m_MainForm && m_MainWindowFactory)
        m_MainForm = m_MainWindowFactory();
    static CKorvaluneModuleFactory moduleFactory;
    CWatchDog::instance()->setModuleFactory(&moduleFactory);
    // The user's file actions reach the synchronizer through it; it lives as
    // long as the process, like the supervisor that holds it.
    static CGenerateEvent* generateEvent = new CGenerateEvent();
    CWatchDog::instance()->setGenerateEvent(generateEvent);
    // What the modules report for the views is collected there.
    if (isGuiEnabled()) {
        static CGUIFileEventBuffer* buffer = new CGUIFileEventBuffer();
        CWatchDog::instance()->setGuiFileEventBuffer(buffer);
    }
    if (m_Core)
        return true;
    m_Core = new CCore(m_MainForm, m_ShowSplash, m_FileModelController, m_SpaceController, m_UserModelController,
                       m_VersionModelController, m_HistoryModelController);
    bool connres = connect(m_Core, &CCore::doChangeLogLevel, &m_Log, &CLog::changeLogLevel);
    KL_THROW_ASSERT(connres);
    connres = connect(&m_Log, &CLog::logLevelChanged, m_Core, &CCore::onLogLevelChanged);
    KL_THROW_ASSERT(connres);
    m_Core->onLogLevelChanged(quint32(m_Log.getLogLevel()));
    m_Core->UserAndDeviceConsistencyCheck();
    return true;
}

QString CStartUp::getToDeletePath()
{
    return CArchiveManager::getToDeletePath(true, true);
}

bool CStartUp::cleanDirectory(const QString& path)
{
    QDir folder(path);
    if (!folder.exists())
        return false;
    bool result = true;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            result = QDir(entry.absoluteFilePath()).removeRecursively() && result;
        else
            result = QFile::remove(entry.absoluteFilePath()) && result;
    }
    return result;
}

void CStartUp::cleanUpFragments()
{
    catchAndLog("cleanUpFragments", [&] {
        const QString toDelete = getToDeletePath();
        if (toDelete.isEmpty()) {
            KL_DEBUG << "no archive deletion folder in this build";
            return;
        }
        if (!cleanDirectory(toDelete)) {
            KL_CRITICAL << quoted(toDelete) << "failed to clean !!!";
        }
    });
}

void CStartUp::onTermination()
{
    if (m_Core) {
        m_Core->stopRegServerThreads();
        delete m_Core;
        m_Core = nullptr;
    }
    m_DataBaseRunning = !shutDownDataBase();
}
