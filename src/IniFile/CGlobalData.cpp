#include "IniFile/CGlobalData.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <pwd.h>
#include <sys/types.h>
#include <QProcess>
#include <QRegExp>
#include <memory>
#include <unistd.h>

#include "IniFile/CIniFileSettings.h"
#include "IniFile/CPrivateFiles.h"
#include "IniFile/CTranslationChoose.h"
#include "IniFile/CVersionNumber.h"
#include "IniFile/CXMLStartupReaderWriter.h"
#include "KLDeployment.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"

namespace
{
QAtomicPointer<CGlobalData> s_Instance;

const QString kLogsBackupFolder = QStringLiteral("logs_backup/");
const QString kWebDAVSettingsFile = QStringLiteral("WebDAVSettings.xml");
const QString kWebDAVUserSettingsFile = QStringLiteral("WebDAVUserSettings.xml");
const QString kApiFolder = QStringLiteral("api");
const QString kDefaultDistributor = QStringLiteral("LEER");

void createFolder(const QString& path)
{
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
}

// Text of a marker file: the bytes up to the first zero byte.
QByteArray upToZeroByte(const QByteArray& data)
{
    const int zero = data.indexOf('\0');
    return zero < 0 ? data : data.left(zero);
}
} // namespace

QMap<QString, QString> CGlobalData::m_TranslationMap;

// ---- Creation -----------------------------------------------------------------

CGlobalData* CGlobalData::instance()
{
    return createInstance();
}

CGlobalData* CGlobalData::createInstance()
{
    CGlobalData* object = s_Instance.loadAcquire();
    if (object)
        return object;
    static QMutex creationMutex;
    QMutexLocker lock(&creationMutex);
    object = s_Instance.loadAcquire();
    if (object)
        return object;
    // A throwing constructor frees the object and unlocks on the way out;
    // nothing is published then.
    object = new CGlobalData();
    s_Instance.storeRelease(object);
    // The translation chooser asks for instance(): only now may it run.
    initTranslationMap();
    return object;
}

void CGlobalData::initTranslationMap()
{
    m_TranslationMap = CTranslationChoose::initLanguageMap();
}

QMap<QString, QString> CGlobalData::getTranslationMap()
{
    return m_TranslationMap;
}

CGlobalData::CGlobalData()
{
    init();
}

CGlobalData::~CGlobalData() = default;

void CGlobalData::init()
{
    m_StartupSettings = CXMLStartupReaderWriter::instance();
    m_ApplicationPath = getApplicationPath();

    CIniFileSettings* settings = CIniFileSettings::instance();
    settings->setInstallDir(m_ApplicationPath);
    settings->sync();

    m_PortableApps = QFileInfo::exists(m_ApplicationPath + QStringLiteral("PORTABLE_APPS"));
    m_Portable = m_PortableApps || QFileInfo::exists(m_ApplicationPath + QStringLiteral("USB"));

    const QString installType = getLinuxInstallType();
    KL_DEBUG << "getLinuxInstallType" << QStringLiteral("\"%1\"").arg(installType);

    m_UserDataPath = getDataPath();
    m_DataPath = getDataPath();

    m_Language = CTranslationChoose::getDefaultLanguage(m_DataPath);

    m_StartupSettings->setFileName(m_DataPath + QStringLiteral("startUp.xml"));
    m_StartupSettings->setBackupFileName(m_DataPath + QStringLiteral("startUp.xml.old"));
    m_StartupSettingsLoaded = loadStartupSettings();

    if (m_Distributor.isEmpty())
        readDistributorFile();

    m_DataPath = getDataPath();
    m_TransferOutPath = getTransferOutPath(true);
    m_TransferInPath = getTransferInPath(true);
    m_NQVPath = getNQVPath(true);
    m_CompressionFilterFile = getCompressionFilterFile(true);
    m_RuleEnginePath = getRuleEnginePath(true);
    m_ConstructsFile = getConstructsFile(true);
    m_RulesFile = getRulesFile(true);
    m_RuleBinaryDataFile = getRuleBinaryDataFile(true);
    m_RuleEncodedDataFile = getRuleEncodedDataFile(true);
    m_LogPath = getLogPath(true);
    m_TempPath = getTempPath(true);
    m_LogsForSendPath = getLogsForSendPath(true);
    m_RemoteSupportTool = getRemoteSupportTool(true);
    m_DatabaseOptionFilePath = getDatabaseOptionFilePath(true);
    m_DatabaseDataPath = getDatabaseDataPath(true);
    m_DatabaseBackupPath = getDatabaseBackupPath(true);
    m_DatabasePath = getDatabasePath(true);
    m_DatabaseSchemaPath = getDatabaseSchemaPath(true);
    m_MediaPath = getMediaPath(true);
    m_MediaFileHashes = getMediaFileHashes(false);
    m_FileTypesPath = getFileTypesPath(true);
    m_DefaultFileTypesFile = getDefaultFileTypesFile(true);

    m_VersionCounts = QList<int>() << -1 << 10 << 5 << 3 << 1;
}

// ---- Identity -----------------------------------------------------------------

void CGlobalData::setUserName(const QString& name)
{
    m_UserName = name;
    updateQualifiedUserName();
}

void CGlobalData::setRegServerName(const QString& name)
{
    m_RegServerName = name;
    updateQualifiedUserName();
}

void CGlobalData::updateQualifiedUserName()
{
    m_QualifiedUserName = m_UserName + getQualifiedUserNameSeparator() + m_RegServerName;
}

QHash<QString, QString> CGlobalData::getStartupValues() const
{
    QHash<QString, QString> values;
    values.insert(getDeviceNameTag(), m_DeviceName);
    values.insert(getDeviceIdTag(), QString::number(m_DeviceId));
    values.insert(getUserNameTag(), m_UserName);
    values.insert(getUserEmailTag(), m_UserEmail);
    values.insert(getUserIdTag(), QString::number(m_UserId));
    values.insert(getMD5PasswordTag(), m_MD5Password);
    values.insert(getSHA256PasswordTag(), m_SHA256Password);
    values.insert(getGlobalDeviceIdTag(), m_GlobalDeviceID);
    values.insert(getRegServerNameTag(), m_RegServerName);
    values.insert(getRegServerURLTag(), m_RegServerURL);
    values.insert(getRegServerPathTag(), m_RegServerPath);
    values.insert(getUpdateAvailableTag(), QString::number(m_UpdateAvailable));
    values.insert(getStartupDistributorKey(), m_Distributor);
    return values;
}

void CGlobalData::setStartupValues(const QHash<QString, QString>& values)
{
    const auto text = [&values](const QString& key) { return values.value(key, QString()); };
    const auto number = [&text](const QString& key, int& field) {
        const QString value = text(key);
        if (value.isEmpty())
            return;
        bool ok = false;
        const int parsed = value.toInt(&ok, 10);
        if (ok)
            field = parsed;
    };
    const auto string = [&text](const QString& key, QString& field) {
        const QString value = text(key);
        if (!value.isEmpty())
            field = value;
    };

    string(getDeviceNameTag(), m_DeviceName);
    number(getDeviceIdTag(), m_DeviceId);
    string(getUserNameTag(), m_UserName);
    string(getUserEmailTag(), m_UserEmail);
    number(getUserIdTag(), m_UserId);
    string(getStartupDistributorKey(), m_Distributor);
    string(getMD5PasswordTag(), m_MD5Password);
    string(getSHA256PasswordTag(), m_SHA256Password);
    string(getGlobalDeviceIdTag(), m_GlobalDeviceID);
    string(getRegServerNameTag(), m_RegServerName);
    string(getRegServerURLTag(), m_RegServerURL);
    string(getRegServerPathTag(), m_RegServerPath);
    number(getUpdateAvailableTag(), m_UpdateAvailable);
    updateQualifiedUserName();
}

bool CGlobalData::loadStartupSettings()
{
    const bool loaded = m_StartupSettings && m_StartupSettings->loadData();
    if (loaded)
        setStartupValues(m_StartupSettings->getValues());
    m_StartupSettingsLoaded = loaded;
    return loaded;
}

bool CGlobalData::saveStartupSettings()
{
    if (!m_StartupSettings)
        return false;
    m_StartupSettings->setValues(getStartupValues());
    return m_StartupSettings->saveData();
}

// ---- Flags --------------------------------------------------------------------

bool CGlobalData::setPasswordIncorrect(bool incorrect)
{
    if (!incorrect) {
        m_PasswordIncorrect = false;
        return false;
    }
    ++m_PasswordIncorrectCount;
    m_PasswordIncorrect = true;
    return m_PasswordIncorrectCount <= 3;
}

bool CGlobalData::isVersionExpired() const
{
    return CIniFileSettings::instance()->isVersionExpired();
}

// ---- Base folders -------------------------------------------------------------

QString CGlobalData::getApplicationPath() const
{
    if (!m_ApplicationPath.isEmpty())
        return m_ApplicationPath;
    return QDir::currentPath() + QLatin1Char('/');
}

QString CGlobalData::getDataPath()
{
    if (!m_DataPath.isEmpty())
        return m_DataPath;
    if (m_Portable) {
        if (m_PortableApps)
            return getApplicationPath() + QStringLiteral("../../Data/");
        return getApplicationPath();
    }
    m_DataPath = QDir::homePath() + QStringLiteral("/.kl2/");
    // The data folder holds the identity, the keys and the database: the
    // user's alone.
    CPrivateFiles::createFolder(m_DataPath);
    return m_DataPath;
}

QString CGlobalData::dataBase()
{
    return getDataPath();
}

QString CGlobalData::applicationBase() const
{
    return getApplicationPath();
}

QString CGlobalData::cachedPath(const QString& cache, const QString& base, const QString& name, bool absolute)
{
    if (!absolute)
        return name;
    return cache.isEmpty() ? base + name : cache;
}

QString CGlobalData::getPidPath(bool)
{
    return dataBase();
}

QSet<QString> CGlobalData::getApiFolders() const
{
    return QSet<QString>() << m_ApplicationPath + kApiFolder << m_DataPath + kApiFolder;
}

// ---- Under the data folder ----------------------------------------------------

QString CGlobalData::getTransferInPath(bool absolute)
{
    const QString name = QStringLiteral("transferIn/");
    if (!absolute)
        return name;
    if (!m_TransferInPath.isEmpty())
        return m_TransferInPath;
    const QString path = dataBase() + name;
    createFolder(path);
    return path;
}

QString CGlobalData::getTransferOutPath(bool absolute)
{
    const QString name = QStringLiteral("transferOut/");
    if (!absolute)
        return name;
    if (!m_TransferOutPath.isEmpty())
        return m_TransferOutPath;
    const QString path = dataBase() + name;
    createFolder(path);
    return path;
}

QString CGlobalData::getDatabaseBackupPath(bool absolute)
{
    const QString path = cachedPath(m_DatabaseBackupPath, absolute ? dataBase() : QString(),
                                    QStringLiteral("dbBackup/"), absolute);
    if (absolute)
        createFolder(path);
    return path;
}

QString CGlobalData::getLogsForSendPath(bool absolute)
{
    const QString path = cachedPath(m_LogsForSendPath, absolute ? dataBase() : QString(),
                                    QStringLiteral("logsForSend/"), absolute);
    if (absolute)
        createFolder(path);
    return path;
}

QString CGlobalData::getTempPath(bool absolute)
{
    const QString path =
        cachedPath(m_TempPath, absolute ? dataBase() : QString(), QStringLiteral("temp/"), absolute);
    if (absolute)
        createFolder(path);
    return path;
}

QString CGlobalData::getLogPath(bool absolute)
{
    const QString path = cachedPath(m_LogPath, absolute ? dataBase() : QString(), QStringLiteral("logs/"), absolute);
    if (absolute)
        createFolder(path);
    return path;
}

QString CGlobalData::getLogsBackupPath(bool absolute)
{
    if (!absolute)
        return kLogsBackupFolder;
    const QString path = dataBase() + kLogsBackupFolder;
    createFolder(path);
    return path;
}

QString CGlobalData::getUpdatePath(bool)
{
    const QString path = dataBase() + QStringLiteral("update/");
    createFolder(path);
    return path;
}

QString CGlobalData::getDatabasePath(bool absolute) const
{
    const QString name = QStringLiteral("mysql/");
    if (!absolute)
        return name;
    return m_DatabasePath.isEmpty() ? m_DataPath + name : m_DatabasePath;
}

QString CGlobalData::getDatabaseDataPath(bool absolute) const
{
    const QString name = QStringLiteral("mysql/data/");
    if (!absolute)
        return name;
    return m_DatabaseDataPath.isEmpty() ? m_DataPath + name : m_DatabaseDataPath;
}

QString CGlobalData::getDatabaseSchemaPath(bool absolute) const
{
    const QString name = QStringLiteral("mysql/data/kl2/");
    if (!absolute)
        return name;
    return m_DatabaseSchemaPath.isEmpty() ? m_DataPath + name : m_DatabaseSchemaPath;
}

QString CGlobalData::getDatabaseOptionFilePath(bool absolute)
{
    const QString name = QStringLiteral("klstart.ini");
    if (!absolute)
        return getDatabasePath(false) + name;
    if (!m_DatabaseOptionFilePath.isEmpty())
        return m_DatabaseOptionFilePath;
    return getDatabasePath(true) + name;
}

QString CGlobalData::getDatabasePidFile(bool absolute)
{
    const QString name = getDatabaseDataPath(false) + getDatabasePidFileName();
    return absolute ? dataBase() + name : name;
}

QString CGlobalData::getRecoveryProgressFile(bool absolute)
{
    const QString name = getDatabaseDataPath(false) + QStringLiteral("recovery-progress");
    return absolute ? dataBase() + name : name;
}

QString CGlobalData::getDatabaseErrorLogFile(bool absolute)
{
    const QString name = getDatabaseDataPath(false) + getDatabaseErrorLogFileName();
    return absolute ? dataBase() + name : name;
}

QString CGlobalData::getRestoreDBMarkerFile()
{
    return dataBase() + QStringLiteral("RESTORE_DB");
}

QString CGlobalData::getLastVersionFile()
{
    return dataBase() + QStringLiteral("LAST_VERSION");
}

QString CGlobalData::getRepairPendingMarkerFile()
{
    return dataBase() + QStringLiteral("mysql/data/vxxt/repair-pending");
}

QString CGlobalData::getTransferInFolder(quint32 spaceId, bool absolute) const
{
    const QString name = QStringLiteral("transferIn/%1/").arg(spaceId);
    const QString path = absolute ? m_UserDataPath + name : name;
    createFolder(path);
    return path;
}

QString CGlobalData::getTransferOutFolder(quint32 spaceId, bool absolute) const
{
    const QString name = QStringLiteral("transferOut/%1/").arg(spaceId);
    const QString path = absolute ? m_UserDataPath + name : name;
    createFolder(path);
    return path;
}

// ---- Under the user data folder -----------------------------------------------

QString CGlobalData::getRuleBinaryDataFile(bool absolute)
{
    const QString base = m_UserDataPath.isEmpty() ? dataBase() : m_UserDataPath;
    return cachedPath(m_RuleBinaryDataFile, base, QStringLiteral("data.bin"), absolute);
}

QString CGlobalData::getNQVPath(bool absolute)
{
    const QString base = m_UserDataPath.isEmpty() ? dataBase() : m_UserDataPath;
    const QString path = cachedPath(m_NQVPath, base, QStringLiteral("nqv/"), absolute);
    if (absolute)
        createFolder(path);
    return path;
}

QString CGlobalData::getServerAccessKeysPath(bool absolute)
{
    const QString base = m_UserDataPath.isEmpty() ? dataBase() : m_UserDataPath;
    const QString path = cachedPath(m_ServerAccessKeysPath, base, QStringLiteral("server_access_keys/"), absolute);
    if (absolute)
        CPrivateFiles::createFolder(path);
    return path;
}

QString CGlobalData::getRemoteServerAccessKeysPath(bool absolute)
{
    const QString base = m_UserDataPath.isEmpty() ? dataBase() : m_UserDataPath;
    const QString path =
        cachedPath(m_RemoteServerAccessKeysPath, base, QStringLiteral("remote_server_access_keys/"), absolute);
    if (!absolute || QFileInfo(path).isDir())
        return path;
    CPrivateFiles::createFolder(path);
    QFile readme(path + QStringLiteral("README.TXT"));
    if (readme.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        readme.write(QCoreApplication::translate("CGlobalData",
                                                 "Finger weg sonst Finger ab! Hier was Loeschen steht unter "
                                                 "Todesstrafe und wird im Support ausgelacht!!!")
                         .toLatin1());
        readme.close();
    }
    return path;
}

QString CGlobalData::getMediaPath(bool absolute)
{
    // The distributor code comes from outside; it names one folder only.
    QString distributor = m_Distributor;
    if (!CSafePathComponent::isSingleComponent(distributor)) {
        if (!distributor.isEmpty()) {
            KL_CRITICAL << "refusing distributor code as folder name:" << QStringLiteral("\"%1\"").arg(distributor);
        }
        distributor = kDefaultDistributor;
    }
    const QString name = QStringLiteral("media/") + distributor + QLatin1Char('/');
    const QString base = m_UserDataPath.isEmpty() ? dataBase() : m_UserDataPath;
    const QString path = cachedPath(m_MediaPath, base, name, absolute);
    if (absolute)
        createFolder(path);
    return path;
}

QString CGlobalData::getWizardBannerHtmlFile()
{
    return getMediaPath(true) + QStringLiteral("BannerKLWizard.html");
}

QString CGlobalData::getWizardBannerImageFile()
{
    return getMediaPath(true) + QStringLiteral("BannerKLWizard.png");
}

QString CGlobalData::getMainBannerHtmlFile()
{
    return getMediaPath(true) + QStringLiteral("BannerKLMain.html");
}

QString CGlobalData::getMainBannerImageFile()
{
    return getMediaPath(true) + QStringLiteral("BannerKLMain.png");
}

QString CGlobalData::getDefaultServerAccessKeyFile()
{
    {
        QMutexLocker lock(&m_CacheMutex);
        if (!m_DefaultServerAccessKeyFile.isEmpty())
            return m_DefaultServerAccessKeyFile;
    }
    const QString userName = m_UserName;
    // The user name comes from the registration server and becomes part of a
    // file name: one that could leave the key folder is refused.
    if (!userName.isEmpty() && !CSafePathComponent::isSingleComponent(userName)) {
        KL_CRITICAL << "refusing user name as file name:" << QStringLiteral("\"%1\"").arg(userName);
        return QString();
    }
    const QString path = getServerAccessKeysPath(true) + QStringLiteral("Default_") + userName + getDoduExtension();
    QMutexLocker lock(&m_CacheMutex);
    // The first caller's value stays, as for a single caller.
    if (m_DefaultServerAccessKeyFile.isEmpty())
        m_DefaultServerAccessKeyFile = path;
    return m_DefaultServerAccessKeyFile;
}

// ---- Under the program folder -------------------------------------------------

QString CGlobalData::getRuleEnginePath(bool absolute)
{
    return cachedPath(m_RuleEnginePath, applicationBase(), QStringLiteral("engine/"), absolute);
}

QString CGlobalData::getRulesFile(bool absolute)
{
    return cachedPath(m_RulesFile, applicationBase(), QStringLiteral("engine/rules.clp"), absolute);
}

QString CGlobalData::getConstructsFile(bool absolute)
{
    return cachedPath(m_ConstructsFile, applicationBase(), QStringLiteral("engine/constructs.clp"), absolute);
}

QString CGlobalData::getRuleEncodedDataFile(bool absolute)
{
    return cachedPath(m_RuleEncodedDataFile, applicationBase(), QStringLiteral("engine/data.b64c"), absolute);
}

QString CGlobalData::getFileTypesPath(bool absolute)
{
    return cachedPath(m_FileTypesPath, applicationBase(), QStringLiteral("fsConfig/fileTypes/"), absolute);
}

QString CGlobalData::getDefaultFileTypesFile(bool absolute)
{
    return cachedPath(m_DefaultFileTypesFile, applicationBase(), QStringLiteral("fsConfig/fileTypes/default.ini"),
                      absolute);
}

QString CGlobalData::getCompressionFilterFile(bool absolute)
{
    return cachedPath(m_CompressionFilterFile, applicationBase(), QStringLiteral("compFilters.txt"), absolute);
}

QString CGlobalData::getRemoteSupportTool(bool absolute)
{
    return cachedPath(m_RemoteSupportTool, applicationBase(), QStringLiteral("zwiline/KorvaluneRemoteSupport.exe"),
                      absolute);
}

QString CGlobalData::getDatabaseBinPath(bool absolute) const
{
    const QString name = QStringLiteral("mysql/bin/");
    return absolute ? applicationBase() + name : name;
}

QString CGlobalData::getDatabaseSharePath(bool absolute) const
{
    const QString name = QStringLiteral("mysql/share/");
    return absolute ? applicationBase() + name : name;
}

QString CGlobalData::getDatabaseClientLibrary(bool absolute) const
{
    const QString name = QStringLiteral("libmysqlclient_r");
    return absolute ? applicationBase() + name : name;
}

QString CGlobalData::getDatabaseTemplateZip(bool absolute) const
{
    const QString name = QStringLiteral("mysql/data_template.zip");
    return absolute ? applicationBase() + name : name;
}

QString CGlobalData::getStyleSheetFile(bool absolute) const
{
    const QString name = QStringLiteral("linux_KVLR.css");
    return absolute ? applicationBase() + name : name;
}

QString CGlobalData::getVersionFile() const
{
    return applicationBase() + QStringLiteral("VERSION");
}

QString CGlobalData::getFolderIconFile() const
{
    return applicationBase() + QStringLiteral("folderLinux.png");
}

QString CGlobalData::getFolderIconMetaFile() const
{
    return applicationBase() + QStringLiteral("folderLinuxMeta.png");
}

QString CGlobalData::getFolderIconReadOnlyFile() const
{
    return applicationBase() + QStringLiteral("folderLinuxReadOnly.png");
}

// ---- Space folders ------------------------------------------------------------

QString CGlobalData::getSpaceExchangeInFolder()
{
    return getSpaceMetaFolderName() + QStringLiteral(".xchgIn/");
}

QString CGlobalData::getSpaceExchangeOutFolder()
{
    return getSpaceMetaFolderName() + QStringLiteral(".xchgOut/");
}

// ---- Host facts ---------------------------------------------------------------

bool CGlobalData::localSpaceDefaultFolder(QString& folder)
{
    folder = CIniFileSettings::instance()->getDefaultSpacesFolder();
    if (!QFileInfo(folder).isDir())
        return false;
    const QString link = QDir::homePath() + QStringLiteral("/Korvalune Spaces");
    if (!QFileInfo(link).isDir()) {
        const QString target = QFileInfo(folder).absoluteFilePath();
        if (!QFile::link(target, link)) {
            KL_WARNING << QStringLiteral("symlink failed: %1 -> %2").arg(link, target);
        }
    }
    return true;
}

QString CGlobalData::getSystemUserName()
{
    {
        QMutexLocker lock(&m_CacheMutex);
        if (!m_SystemUserName.isEmpty())
            return m_SystemUserName;
    }
    const char* login = ::getlogin();
    QString name = login ? QString::fromLocal8Bit(login) : QString();
    if (name.isEmpty())
        name = getEnvironmentVariable(QStringLiteral("USER"));
    // Without a login terminal and without USER (a service manager, a build
    // machine) the account of the process still has a name.
    if (name.isEmpty()) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_name)
            name = QString::fromLocal8Bit(found->pw_name);
    }
    if (name.isEmpty()) {
        KL_CRITICAL << "Error: UserName could not be retrieved from System !!";
        return QString();
    }
    QMutexLocker lock(&m_CacheMutex);
    if (m_SystemUserName.isEmpty())
        m_SystemUserName = name;
    return m_SystemUserName;
}

QString CGlobalData::getOSName()
{
    if (m_OSName.isEmpty())
        m_OSName = QStringLiteral("Linux");
    return m_OSName;
}

bool CGlobalData::isKDESession()
{
    {
        QMutexLocker lock(&m_CacheMutex);
        if (m_KDESession)
            return true;
    }
    bool kde = false;
    const QStringList environment = QProcess::systemEnvironment();
    const QRegExp pattern(QStringLiteral("KDE_FULL_SESSION=.*"), Qt::CaseSensitive, QRegExp::RegExp);
    for (const QString& entry : environment) {
        if (!pattern.exactMatch(entry))
            continue;
        QString rest = entry;
        rest.remove(QStringLiteral("KDE_FULL_SESSION="), Qt::CaseSensitive);
        kde = !rest.isEmpty();
        break;
    }
    QMutexLocker lock(&m_CacheMutex);
    m_KDESession = m_KDESession || kde;
    return m_KDESession;
}

QString CGlobalData::getLinuxInstallType()
{
    if (!m_InstallType.isEmpty())
        return m_InstallType;
    QFile file(QStringLiteral("%1INSTALLTYPE").arg(getApplicationPath()));
    if (file.exists() && file.open(QIODevice::ReadOnly))
        m_InstallType = QString::fromLocal8Bit(upToZeroByte(file.readAll().trimmed()));
    return m_InstallType;
}

void CGlobalData::readDistributorFile()
{
    if (!m_Distributor.isEmpty())
        return;
    QFile file(getApplicationPath() + QStringLiteral("DISTRIBUTOR"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        m_Distributor = kDefaultDistributor;
        return;
    }
    const QString code = QString::fromLocal8Bit(upToZeroByte(file.readAll())).trimmed();
    // The code names the media folder: a code that could leave it is refused.
    if (code.isEmpty() || code.size() > 5 || !CSafePathComponent::isSingleComponent(code))
        m_Distributor = kDefaultDistributor;
    else
        m_Distributor = code.toUpper();
}

QString CGlobalData::getMediaFileHashes(bool clear)
{
    if (!clear) {
        QMutexLocker lock(&m_CacheMutex);
        if (!m_MediaFileHashes.isEmpty())
            return m_MediaFileHashes;
    }
    // Built apart and stored whole: another caller never sees a partial list.
    QString hashes;
    const QFileInfoList entries =
        QDir(getMediaPath(true))
            .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
    if (entries.isEmpty()) {
        hashes = QStringLiteral("empty");
    } else {
        for (const QFileInfo& entry : entries) {
            if (clear) {
                QFile::remove(entry.absoluteFilePath());
                hashes.clear();
                continue;
            }
            if (!hashes.isEmpty())
                hashes += QLatin1Char(';');
            hashes += QString::fromLatin1(getFileMD5(entry.absoluteFilePath()));
        }
    }
    QMutexLocker lock(&m_CacheMutex);
    // A caller that got there first with the same folder has stored the same list.
    if (clear || m_MediaFileHashes.isEmpty())
        m_MediaFileHashes = hashes;
    return m_MediaFileHashes;
}

void CGlobalData::clearMediaFileHashes()
{
    QMutexLocker lock(&m_CacheMutex);
    m_MediaFileHashes.clear();
}

QString CGlobalData::getVersion()
{
    {
        QMutexLocker lock(&m_CacheMutex);
        if (!m_Version.isEmpty())
            return m_Version;
    }
    CVersionNumber version;
    version.readFromFile(getVersionFile(), QLatin1Char('.'));
    const QString text = version.isNull() ? QStringLiteral("xxx") : version.toString(QLatin1Char('.'));
    QMutexLocker lock(&m_CacheMutex);
    if (m_Version.isEmpty())
        m_Version = text;
    return m_Version;
}

QString CGlobalData::getEnvironmentVariable(const QString& name)
{
    return QString::fromLatin1(qgetenv(name.toLocal8Bit().constData()));
}

QByteArray CGlobalData::getFileMD5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    constexpr qint64 kBufferSize = 1048576;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    QCryptographicHash digest(QCryptographicHash::Md5);
    for (;;) {
        const qint64 read = file.read(buffer.get(), kBufferSize);
        if (read <= 0)
            break;
        digest.addData(buffer.get(), int(read));
    }
    file.close();
    return digest.result().toHex();
}

// ---- Fixed names --------------------------------------------------------------

QString CGlobalData::getSettingsFileKey()
{
    // Byte for byte as Latin-1: the key string has one character per byte.
    return QString::fromLatin1(KL_SETTINGS_FILE_KEY_UTF8);
}

QString CGlobalData::getWebDAVSettingsFileName()
{
    return kWebDAVSettingsFile;
}

QString CGlobalData::getWebDAVUserSettingsFileName()
{
    return kWebDAVUserSettingsFile;
}

QString CGlobalData::getNotificationServerHost()
{
    return QString::fromUtf8(KL_NOTIFICATION_SERVER_HOST);
}

QString CGlobalData::getMediaServerHost()
{
    return QString::fromUtf8(KL_MEDIA_SERVER_HOST);
}

QString CGlobalData::getDatabaseUser()
{
    return CIniFileSettings::instance()->getDatabaseUser();
}

QString CGlobalData::getDatabasePassword()
{
    return CIniFileSettings::instance()->getDatabasePassword();
}
