#include "IniFile/CIniFileSettings.h"

#include <cctype>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegExp>
#include <QSettings>

#include "IniFile/CGlobalData.h"
#include "IniFile/CPrivateFiles.h"
#include "cryptography/CStaticDataCrypter.h"
#include "KLDeployment.h"
#include "threading/logging/createLogStream.h"

namespace KLProxySettings
{
const QString s_Group = QStringLiteral("ProxySettings");
const QString s_Host = QStringLiteral("Host");
const QString s_Password = QStringLiteral("PassW");
const QString s_Port = QStringLiteral("Port");
const QString s_Type = QStringLiteral("Type");
const QString s_UserName = QStringLiteral("UserName");
} // namespace KLProxySettings

namespace KLUserProfile
{
const QString s_Group = QStringLiteral("UserProfile");
const QString s_Firstname = QStringLiteral("Firstname");
const QString s_Lastname = QStringLiteral("Lastname");
const QString s_Email = QStringLiteral("Email");
const QString s_Phone = QStringLiteral("Phone");
const QString s_Mobile = QStringLiteral("Mobile");
const QString s_Miscellaneous = QStringLiteral("Miscellaneous");
} // namespace KLUserProfile

namespace
{
const QString kIniFileName = QStringLiteral("Korvalune.ini");
constexpr uint kMinimumPollInterval = 60;
constexpr uint kDefaultLogFileSizeMB = 16;
constexpr uint kMaximumLogFileSizeMB = 2048;
constexpr uint kDefaultPorts = 3;
constexpr quint64 kMinimumBlockSize = 256000;
constexpr quint64 kDefaultTimeout = 60000;

QString builtInPingUrl()
{
    return QStringLiteral("http://%1/ping.xml").arg(QString::fromUtf8(KL_PING_HOST));
}

// The proxy password is kept encrypted under a key of this installation that
// lies in the data folder, not beside the preferences. Older files hold the
// bare Base64 form, which has no ':'.
const QString kProtectedPrefix = QStringLiteral("enc:");
const QString kProxyKeyFile = QStringLiteral("proxy.key");

QString proxyKeyPath()
{
    return CGlobalData::instance()->getDataPath() + kProxyKeyFile;
}

bool isProxyKeyText(const QByteArray& key)
{
    if (key.size() != 64)
        return false;
    for (const char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The installation's key, made on first use. A key file that cannot be read
// or holds no key is made anew when a key is needed for writing: the
// passwords stored under the old key can no longer be read, but every later
// one is protected again. Empty when there is no key and none can be made.
QString proxyKey(bool create)
{
    const QString path = proxyKeyPath();
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray key = file.readAll().trimmed();
            if (isProxyKeyText(key))
                return QString::fromLatin1(key);
        }
        if (!create) {
            KL_CRITICAL << "proxy password key is damaged:" << QStringLiteral("\"%1\"").arg(path);
            return QString();
        }
    } else if (!create) {
        return QString();
    }
    QByteArray random(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    const QByteArray key = random.toHex();
    if (!CPrivateFiles::writeFile(path, key)) {
        KL_CRITICAL << "failed to create the proxy password key:" << QStringLiteral("\"%1\"").arg(path);
        return QString();
    }
    if (exists) {
        KL_CRITICAL << "proxy password key was damaged and is made anew; proxy passwords stored under the old key "
                       "cannot be read and keep their stored text:"
                    << QStringLiteral("\"%1\"").arg(path);
    }
    return QString::fromLatin1(key);
}

CEncryptionSettings proxyEncryption()
{
    return CEncryptionSettings(CEncryptionSettings::eAES256, CEncryptionSettings::eCBC, CEncryptionSettings::ePKCS7);
}

// The stored form of a password; empty text when it cannot be protected, so
// that it is never written readable. The callers keep the stored value then.
QString protectPassword(const QString& password)
{
    if (password.isEmpty())
        return QString();
    const QString key = proxyKey(true);
    if (key.isEmpty())
        return QString();
    CStaticDataCrypter crypter(key, proxyEncryption());
    QByteArray encrypted;
    if (!crypter.encrypt(password.toUtf8(), encrypted)) {
        KL_CRITICAL << "failed to protect the proxy password";
        return QString();
    }
    return kProtectedPrefix + QString::fromLatin1(encrypted.toBase64());
}

QString revealPassword(const QString& stored, bool& olderForm)
{
    olderForm = false;
    if (stored.isEmpty())
        return QString();
    if (!stored.startsWith(kProtectedPrefix)) {
        olderForm = true;
        return QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1()));
    }
    const QString key = proxyKey(false);
    CStaticDataCrypter crypter(key, proxyEncryption());
    QByteArray plain;
    if (key.isEmpty() ||
        !crypter.decrypt(QByteArray::fromBase64(stored.mid(kProtectedPrefix.size()).toLatin1()), plain)) {
        KL_CRITICAL << "failed to read the proxy password";
        return QString();
    }
    return QString::fromUtf8(plain);
}

// The preferences folder of a portable installation, or empty text for the
// user-scope file.
QString portableFolder()
{
    const QString current = QDir::currentPath();
    if (QFileInfo::exists(current + QStringLiteral("/PORTABLE_APPS"))) {
        const QString folder = current + QStringLiteral("/../../Data/");
        if (!QFileInfo(folder).isDir())
            QDir().mkdir(folder);
        const QString canonical = QDir(folder).canonicalPath();
        if (!canonical.isEmpty())
            return canonical;
    } else if (QFileInfo::exists(current + QStringLiteral("/USB"))) {
        const QString folder = current + QStringLiteral("/KorvaluneData");
        if (!QFileInfo(folder).isDir())
            QDir().mkdir(folder);
        return folder;
    }
    return QString();
}
} // namespace

CIniFileSettings::CIniFileSettings()
{
    const QString folder = portableFolder();
    if (!folder.isEmpty())
        m_Settings = new QSettings(folder + QLatin1Char('/') + kIniFileName, QSettings::IniFormat);
    else
        m_Settings = new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvalune"),
                                   QStringLiteral("Korvalune"));

    // The file names the user's proxy; it is the user's alone. Later writes
    // replace it through a temporary file that keeps the mode.
    const QString file = m_Settings->fileName();
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).path());
        QFile created(file);
        if (created.open(QIODevice::WriteOnly)) {
            created.close();
            created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

CIniFileSettings::~CIniFileSettings()
{
    delete m_Settings;
}

QString CIniFileSettings::getFileName() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Settings ? m_Settings->fileName() : QString();
}

QVariant CIniFileSettings::value(const QString& key, const QVariant& defaultValue) const
{
    return m_Settings->value(key, defaultValue);
}

void CIniFileSettings::setValue(const QString& key, const QVariant& value)
{
    m_Settings->setValue(key, value);
}

// Every getter below first tests for the store: without one it answers the
// value of the "no store" column, and setters do nothing.
#define KL_NO_STORE_RETURN(value)                                                                                      \
    QMutexLocker lock(&m_Mutex);                                                                                       \
    if (!m_Settings)                                                                                                   \
    return value

#define KL_NO_STORE                                                                                                    \
    QMutexLocker lock(&m_Mutex);                                                                                       \
    if (!m_Settings)                                                                                                   \
    return

// ---- Generic operations -------------------------------------------------------

void CIniFileSettings::remove(const QString& key)
{
    KL_NO_STORE;
    m_Settings->remove(key);
}

void CIniFileSettings::sync()
{
    KL_NO_STORE;
    m_Settings->sync();
}

void CIniFileSettings::setValueInGroup(const QString& group, const QString& key, const QStringList& value)
{
    KL_NO_STORE;
    m_Settings->beginGroup(group);
    m_Settings->setValue(key, value);
    m_Settings->endGroup();
}

void CIniFileSettings::setGroupValues(const QString& group, const QMap<QString, QVariant>& values)
{
    KL_NO_STORE;
    m_Settings->beginGroup(group);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_Settings->setValue(it.key(), it.value());
    m_Settings->endGroup();
}

QMap<QString, QVariant> CIniFileSettings::getGroupValues(const QString& group) const
{
    KL_NO_STORE_RETURN((QMap<QString, QVariant>()));
    QMap<QString, QVariant> values;
    m_Settings->beginGroup(group);
    const QStringList keys = m_Settings->childKeys();
    for (const QString& key : keys)
        values.insert(key, m_Settings->value(key));
    m_Settings->endGroup();
    return values;
}

void CIniFileSettings::setUserProfile(const QMap<QString, QVariant>& profile)
{
    setGroupValues(KLUserProfile::s_Group, profile);
}

QMap<QString, QVariant> CIniFileSettings::getUserProfile() const
{
    return getGroupValues(KLUserProfile::s_Group);
}

QString CIniFileSettings::getUserSpacePath() const
{
    KL_DEBUG;
    const QString dataFolder = QDir::homePath() + QStringLiteral("/.kl2/");
    const QString path = dataFolder + QStringLiteral("Korvalune Spaces/");
    KL_DEBUG;
    if (!QFileInfo(path).isDir()) {
        // The spaces folder lies in the data folder, which is private.
        CPrivateFiles::createFolder(dataFolder);
        const bool created = QDir().mkpath(path);
        KL_DEBUG << (created ? "true" : "false");
    }
    return path;
}

// ---- communication ------------------------------------------------------------

QString CIniFileSettings::getUpdateUrl() const
{
    KL_NO_STORE_RETURN(QString());
    return value(QStringLiteral("communication/updateUrl")).toString();
}

void CIniFileSettings::setUpdateUrl(const QString& url)
{
    KL_NO_STORE;
    if (url.isEmpty())
        m_Settings->remove(QStringLiteral("communication/updateUrl"));
    else
        setValue(QStringLiteral("communication/updateUrl"), url);
}

bool CIniFileSettings::isVersionExpired() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("communication/versionExpired"), false).toBool();
}

void CIniFileSettings::setVersionExpired(bool expired)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/versionExpired"), expired);
}

QByteArray CIniFileSettings::getUserAgent() const
{
    KL_NO_STORE_RETURN(QByteArray());
    return value(QStringLiteral("communication/userAgent")).toByteArray();
}

void CIniFileSettings::setUserAgent(const QByteArray& agent)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/userAgent"), agent);
}

uint CIniFileSettings::getPollInterval() const
{
    KL_NO_STORE_RETURN(300);
    // Compared as a signed number: a negative value put into the file by hand
    // must not turn into an interval of 136 years.
    const qint64 seconds = value(QStringLiteral("communication/pollIntervall"), 300).toLongLong();
    if (seconds < qint64(kMinimumPollInterval))
        return kMinimumPollInterval;
    return seconds > qint64(UINT_MAX) ? UINT_MAX : uint(seconds);
}

void CIniFileSettings::setPollInterval(uint seconds)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/pollIntervall"), seconds);
}

uint CIniFileSettings::getPorts()
{
    KL_NO_STORE_RETURN(kDefaultPorts);
    const uint ports = value(QStringLiteral("communication/ports"), 0).toUInt();
    if (ports == 0) {
        setValue(QStringLiteral("communication/ports"), kDefaultPorts);
        return kDefaultPorts;
    }
    return ports;
}

void CIniFileSettings::setPorts(uint ports)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/ports"), ports);
}

quint64 CIniFileSettings::getBlockSize()
{
    KL_NO_STORE_RETURN(kMinimumBlockSize);
    const quint64 size = value(QStringLiteral("communication/blocksize"), 0).toULongLong();
    if (size < kMinimumBlockSize) {
        setValue(QStringLiteral("communication/blocksize"), kMinimumBlockSize);
        return kMinimumBlockSize;
    }
    return size;
}

void CIniFileSettings::setBlockSize(quint64 size)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/blocksize"), size);
}

quint64 CIniFileSettings::getTimeout()
{
    KL_NO_STORE_RETURN(kDefaultTimeout);
    const quint64 timeout = value(QStringLiteral("communication/timeout"), 0).toULongLong();
    if (timeout == 0) {
        setValue(QStringLiteral("communication/timeout"), kDefaultTimeout);
        return kDefaultTimeout;
    }
    return timeout;
}

bool CIniFileSettings::getUseBlocks() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("communication/useblocks"), false).toBool();
}

void CIniFileSettings::setUseBlocks(bool useBlocks)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/useblocks"), useBlocks);
}

bool CIniFileSettings::getParseKL1LogStrict() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("communication/parseKL1LogStrict"), true).toBool();
}

void CIniFileSettings::setParseKL1LogStrict(bool strict)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/parseKL1LogStrict"), strict);
}

bool CIniFileSettings::getStartDBWithPort() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("communication/startDBWithPort"), false).toBool();
}

void CIniFileSettings::setStartDBWithPort(bool withPort)
{
    KL_NO_STORE;
    setValue(QStringLiteral("communication/startDBWithPort"), withPort);
}

QString CIniFileSettings::getPingUrl()
{
    KL_NO_STORE_RETURN(builtInPingUrl());
    const QString url = value(QStringLiteral("communication/pingurl")).toString();
    if (!url.isEmpty())
        return url;
    setValue(QStringLiteral("communication/pingurl"), builtInPingUrl());
    return builtInPingUrl();
}

// ---- paths --------------------------------------------------------------------

QString CIniFileSettings::getDefaultArchivGroup() const
{
    KL_NO_STORE_RETURN(QString());
    return value(QStringLiteral("paths/defaultArchivGroup")).toString();
}

void CIniFileSettings::setDefaultArchivGroup(const QString& group)
{
    KL_NO_STORE;
    setValue(QStringLiteral("paths/defaultArchivGroup"), group);
}

QString CIniFileSettings::getDepotFilesPath() const
{
    KL_NO_STORE_RETURN(QString());
    return value(QStringLiteral("paths/depotFilesPath")).toString();
}

void CIniFileSettings::setDepotFilesPath(const QString& path)
{
    KL_NO_STORE;
    if (path.isEmpty()) {
        m_Settings->remove(QStringLiteral("paths/depotFilesPath"));
        return;
    }
    setValue(QStringLiteral("paths/depotFilesPath"),
             path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

QString CIniFileSettings::getNQVFilesPath() const
{
    KL_NO_STORE_RETURN(QString());
    return value(QStringLiteral("paths/NQVFilesPath")).toString();
}

void CIniFileSettings::setNQVFilesPath(const QString& path)
{
    KL_NO_STORE;
    if (path.isEmpty()) {
        m_Settings->remove(QStringLiteral("paths/NQVFilesPath"));
        return;
    }
    setValue(QStringLiteral("paths/NQVFilesPath"), path + QLatin1Char('/'));
}

bool CIniFileSettings::hasDepotFilesPaths() const
{
    return !getDepotFilesPath().isEmpty() && !getNQVFilesPath().isEmpty();
}

QString CIniFileSettings::getRecoveryFileKey() const
{
    KL_NO_STORE_RETURN(CGlobalData::getSettingsFileKey());
    const QString key = value(QStringLiteral("general/recoveryFileKey")).toString();
    return key.isEmpty() ? CGlobalData::getSettingsFileKey() : key;
}

void CIniFileSettings::setRecoveryFileKey(const QString& key)
{
    KL_NO_STORE;
    if (key.isEmpty()) {
        m_Settings->remove(QStringLiteral("general/recoveryFileKey"));
        return;
    }
    setValue(QStringLiteral("general/recoveryFileKey"), key);
}

QString CIniFileSettings::getDefaultSpacesFolder()
{
    KL_NO_STORE_RETURN(QString());
    QString folder = value(QStringLiteral("paths/defaultSpacesFolder")).toString();
    if (folder.isEmpty()) {
        folder = getUserSpacePath();
        setDefaultSpacesFolder(folder);
    }
    return folder;
}

void CIniFileSettings::setDefaultSpacesFolder(const QString& folder)
{
    KL_NO_STORE;
    setValue(QStringLiteral("paths/defaultSpacesFolder"), folder);
}

void CIniFileSettings::setInstallDir(const QString& folder)
{
    KL_NO_STORE;
    setValue(QStringLiteral("paths/instdir"), folder);
}

// ---- gui ----------------------------------------------------------------------

bool CIniFileSettings::getShowInFileSystem() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("gui/showInFileSys"), true).toBool();
}

void CIniFileSettings::setShowInFileSystem(bool show)
{
    KL_NO_STORE;
    setValue(QStringLiteral("gui/showInFileSys"), show);
}

uint CIniFileSettings::getFontSize() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("gui/fontSize"), 11u).toUInt();
}

void CIniFileSettings::setFontSize(uint size)
{
    KL_NO_STORE;
    setValue(QStringLiteral("gui/fontSize"), size);
}

QString CIniFileSettings::getSideWindowState(const QString& page, uint& pageNumber) const
{
    KL_NO_STORE_RETURN(QString());
    pageNumber = value(QStringLiteral("gui/sideWindow/Page") + page).toUInt();
    return value(QStringLiteral("gui/sideWindow/WidgetName") + page).toString();
}

void CIniFileSettings::setSideWindowState(const QString& page, const QString& widgetName)
{
    KL_NO_STORE;
    setValue(QStringLiteral("gui/sideWindow/Page") + page, page);
    setValue(QStringLiteral("gui/sideWindow/WidgetName") + page, widgetName);
}

QMap<QString, QString> CIniFileSettings::getSideWindowWidgets() const
{
    KL_NO_STORE_RETURN((QMap<QString, QString>()));
    QMap<QString, QString> widgets;
    m_Settings->beginGroup(QStringLiteral("gui/sideWindow"));
    const QStringList keys = m_Settings->childKeys();
    const QRegExp pattern(QStringLiteral("Widget*"), Qt::CaseInsensitive, QRegExp::RegExp);
    for (const QString& key : keys) {
        if (pattern.indexIn(key) < 0)
            continue;
        QString page = key;
        page.remove(QStringLiteral("WidgetName"), Qt::CaseSensitive);
        widgets.insert(page, m_Settings->value(key).toString());
    }
    m_Settings->endGroup();
    return widgets;
}

// ---- general and hints --------------------------------------------------------

bool CIniFileSettings::getStartGUI() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("general/startGUI"), true).toBool();
}

bool CIniFileSettings::isOnline() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("general/online"), true).toBool();
}

void CIniFileSettings::setOnline(bool online)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/online"), online);
}

uint CIniFileSettings::getLogFileSizeMB() const
{
    KL_NO_STORE_RETURN(kDefaultLogFileSizeMB);
    // Every log file stays bounded: a value put into the file by hand that
    // is no size, or none at all, reads as the default.
    bool ok = false;
    const qint64 megabytes = value(QStringLiteral("general/logFileSizeMB"), kDefaultLogFileSizeMB).toLongLong(&ok);
    if (!ok || megabytes < 1)
        return kDefaultLogFileSizeMB;
    return uint(qMin<qint64>(megabytes, kMaximumLogFileSizeMB));
}

void CIniFileSettings::setLogFileSizeMB(uint megabytes)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/logFileSizeMB"), megabytes);
}

bool CIniFileSettings::getUpdateCheck() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("general/updateCheck"), true).toBool();
}

void CIniFileSettings::setUpdateCheck(bool check)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/updateCheck"), check);
}

CVersionNumber CIniFileSettings::getDisabledUpdateVersion() const
{
    KL_NO_STORE_RETURN(CVersionNumber(1, 0, 0));
    return CVersionNumber::fromString(value(QStringLiteral("general/disabledUpdateVersion")).toString(),
                                      QLatin1Char('.'));
}

void CIniFileSettings::setDisabledUpdateVersion(const CVersionNumber& version)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/disabledUpdateVersion"), version.toString(QLatin1Char('.')));
}

int CIniFileSettings::getAutoStart() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("general/autoStart"), int(Qt::Checked)).toInt();
}

void CIniFileSettings::setAutoStart(int state)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/autoStart"), state);
}

int CIniFileSettings::getTrayMessages() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("general/trayMessages"), int(Qt::Checked)).toInt();
}

void CIniFileSettings::setTrayMessages(int state)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/trayMessages"), state);
}

int CIniFileSettings::getHashCompareBlobs() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("general/hashCompareBlobs"), int(Qt::Checked)).toInt();
}

int CIniFileSettings::getAlwaysCreateVersionForReplacedFiles() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"), int(Qt::Checked)).toInt();
}

void CIniFileSettings::setAlwaysCreateVersionForReplacedFiles(int state)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"), state);
}

int CIniFileSettings::getScanOnFailure() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("general/scanOnFailure"), int(Qt::Checked)).toInt();
}

void CIniFileSettings::setScanOnFailure(int state)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/scanOnFailure"), state);
}

int CIniFileSettings::getScanAtStart() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("general/scannStart"), int(Qt::Checked)).toInt();
}

void CIniFileSettings::setScanAtStart(int state)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/scannStart"), state);
}

QString CIniFileSettings::getDatabaseUser() const
{
    KL_NO_STORE_RETURN(QStringLiteral("root"));
    return value(QStringLiteral("database/user"), QStringLiteral("root")).toString();
}

QString CIniFileSettings::getDatabasePassword() const
{
    KL_NO_STORE_RETURN(QString());
    return value(QStringLiteral("database/password"), QString()).toString();
}

void CIniFileSettings::setDatabaseUser(const QString& user)
{
    KL_NO_STORE;
    setValue(QStringLiteral("database/user"), user);
}

void CIniFileSettings::setDatabasePassword(const QString& password)
{
    KL_NO_STORE;
    setValue(QStringLiteral("database/password"), password);
}

bool CIniFileSettings::getBackupDBAtStartUp() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("general/backupDBAtStartUp"), false).toBool();
}

bool CIniFileSettings::getBackupDBAtRevisionUpdate() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("general/backupDBAtRevisionUpdate"), true).toBool();
}

void CIniFileSettings::setBackupDBAtRevisionUpdate(bool backup)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/backupDBAtRevisionUpdate"), backup);
}

bool CIniFileSettings::getCheckForMultipleDatabaseXTRs() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("general/checkForMultipleDataBaseXTRs"), true).toBool();
}

void CIniFileSettings::setCheckForMultipleDatabaseXTRs(bool check)
{
    KL_NO_STORE;
    setValue(QStringLiteral("general/checkForMultipleDataBaseXTRs"), check);
}

int CIniFileSettings::getShowWelcome() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("hints/startup/showWelcome"), int(Qt::Checked)).toInt();
}

void CIniFileSettings::setShowWelcome(int state)
{
    KL_NO_STORE;
    setValue(QStringLiteral("hints/startup/showWelcome"), state);
}

// ---- dialogs, sync, archiv, server --------------------------------------------

bool CIniFileSettings::getShowPathWarningDialog() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("dialogs/dlgDlgPathWarning"), true).toBool();
}

void CIniFileSettings::setShowPathWarningDialog(bool show)
{
    KL_NO_STORE;
    setValue(QStringLiteral("dialogs/dlgDlgPathWarning"), show);
}

bool CIniFileSettings::getStopAtPathTooLong() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("dialogs/dlgStopAtPathToLong"), true).toBool();
}

void CIniFileSettings::setStopAtPathTooLong(bool stop)
{
    KL_NO_STORE;
    setValue(QStringLiteral("dialogs/dlgStopAtPathToLong"), stop);
}

bool CIniFileSettings::getAutoAcceptInvitations() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("dialogs/autoAcceptInvitations"), false).toBool();
}

bool CIniFileSettings::getSyncStopOnFailure() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("sync/syncStopOnFailure"), true).toBool();
}

void CIniFileSettings::setSyncStopOnFailure(bool stop)
{
    KL_NO_STORE;
    setValue(QStringLiteral("sync/syncStopOnFailure"), stop);
}

bool CIniFileSettings::getSyncShowPathWarning() const
{
    KL_NO_STORE_RETURN(true);
    return value(QStringLiteral("sync/syncShowPathWarning"), true).toBool();
}

void CIniFileSettings::setSyncShowPathWarning(bool show)
{
    KL_NO_STORE;
    setValue(QStringLiteral("sync/syncShowPathWarning"), show);
}

bool CIniFileSettings::getArchiveCacheEnabled() const
{
    KL_NO_STORE_RETURN(false);
    return value(QStringLiteral("archiv/archivCacheEnabled"), true).toBool();
}

void CIniFileSettings::setArchiveCacheEnabled(bool enabled)
{
    KL_NO_STORE;
    setValue(QStringLiteral("archiv/archivCacheEnabled"), enabled);
}

qint64 CIniFileSettings::getArchiveCacheSize() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("archiv/archivCacheSize"), qint64(524288000)).toLongLong();
}

void CIniFileSettings::setArchiveCacheSize(qint64 size)
{
    KL_NO_STORE;
    setValue(QStringLiteral("archiv/archivCacheSize"), size);
}

uint CIniFileSettings::getArchiveCacheCleanupInterval() const
{
    KL_NO_STORE_RETURN(0);
    return value(QStringLiteral("archiv/archivCacheCleanupInterval"), 3600000u).toUInt();
}

void CIniFileSettings::setArchiveCacheCleanupInterval(uint milliseconds)
{
    KL_NO_STORE;
    setValue(QStringLiteral("archiv/archivCacheCleanupInterval"), milliseconds);
}

QString CIniFileSettings::getDefaultAccessKey(const QString& folder, const QString& name) const
{
    KL_NO_STORE_RETURN(QString());
    return value(QStringLiteral("server/defaultAccessKey"), QStringLiteral("%1Default_%2.dodu").arg(folder, name))
        .toString();
}

void CIniFileSettings::setDefaultAccessKey(const QString& path)
{
    KL_NO_STORE;
    setValue(QStringLiteral("server/defaultAccessKey"), path);
}

// ---- ProxySettings ------------------------------------------------------------

int CIniFileSettings::getProxySettings(QNetworkProxy& proxy) const
{
    KL_NO_STORE_RETURN(2);
    m_Settings->beginGroup(KLProxySettings::s_Group);
    proxy.setHostName(m_Settings->value(KLProxySettings::s_Host).toString());
    const QString stored = m_Settings->value(KLProxySettings::s_Password).toString();
    bool olderForm = false;
    const QString password = revealPassword(stored, olderForm);
    proxy.setPassword(password);
    if (olderForm && !password.isEmpty()) {
        // A readable password does not stay in the file once it has been
        // seen; when it cannot be protected it stays as it was, not emptied.
        const QString protectedForm = protectPassword(password);
        if (!protectedForm.isEmpty())
            m_Settings->setValue(KLProxySettings::s_Password, protectedForm);
    }
    proxy.setPort(quint16(m_Settings->value(KLProxySettings::s_Port).toUInt() % 65536));
    const uint kind = m_Settings->value(KLProxySettings::s_Type).toUInt();
    proxy.setType(kind == 0 ? QNetworkProxy::NoProxy : QNetworkProxy::ProxyType(kind));
    proxy.setUser(
        QString::fromUtf8(QByteArray::fromBase64(m_Settings->value(KLProxySettings::s_UserName).toString().toLatin1())));
    m_Settings->endGroup();
    return int(kind);
}

void CIniFileSettings::setProxySettings(const QNetworkProxy& proxy, int kind)
{
    KL_NO_STORE;
    m_Settings->beginGroup(KLProxySettings::s_Group);
    m_Settings->setValue(KLProxySettings::s_Host, proxy.hostName());
    const QString protectedForm = protectPassword(proxy.password());
    // A password that cannot be protected is not stored, neither readable nor
    // as an empty value over the one stored before.
    if (proxy.password().isEmpty() || !protectedForm.isEmpty())
        m_Settings->setValue(KLProxySettings::s_Password, protectedForm);
    else
        KL_CRITICAL << "proxy password not stored: it cannot be protected";
    m_Settings->setValue(KLProxySettings::s_Port, int(proxy.port()));
    m_Settings->setValue(KLProxySettings::s_Type, kind);
    m_Settings->setValue(KLProxySettings::s_UserName, QString::fromLatin1(proxy.user().toUtf8().toBase64()));
    m_Settings->endGroup();
}
