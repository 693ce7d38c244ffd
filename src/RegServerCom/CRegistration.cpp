#include "RegServerCom/CRegistration.h"

#include <QMutex>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "KLDeployment.h"
#include "RegServerCom/CRegServerAccess.h"
#include "RegServerCom/CSError.h"
#include "RegServerCom/VXPGCache.h"
#include "threading/logging/createLogStream.h"

namespace {
QMutex g_OutcomeMutex;
CRegistration::TOutcomeListener g_OutcomeListener;
}

CRegistration::CRegistration()
{
    // Without a data folder (tests that set up none) the store stays closed
    // rather than landing in the current folder.
    const QString folder = CGlobalData::instance()->getUserDataPath();
    if (!folder.isEmpty())
        openKeyStore(folder + QStringLiteral("VXPG.Keys"));
}

CRegistration::~CRegistration() = default;

void CRegistration::setRegServerURL(const QString& url)
{
    m_RegServerURL = url;
}

QString CRegistration::getDepot(int deviceId, const QString&, const QString& programVersion)
{
    KL_WARNING << "getrepository: no registration-server transport in this build; device" << deviceId << "version"
               << programVersion;
    reportOutcome(false);
    return QString();
}

int CRegistration::checkInternetConnection()
{
    KL_WARNING << "ping: no registration-server transport in this build";
    reportOutcome(false);
    return -1;
}

QByteArray CRegistration::storePassphrase()
{
    return QByteArrayLiteral(KL_KEY_STORE_PASSPHRASE);
}

QByteArray CRegistration::deviceKeyPassword()
{
    return QByteArrayLiteral(KL_DEVICE_KEY_PASSWORD);
}

bool CRegistration::openKeyStore(const QString& path)
{
    CSError error;
    if (VXPGCache::instance().initialize(storePassphrase(), path, error))
        return true;
    KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
    return false;
}

QString CRegistration::getDeviceKeyName(int deviceId)
{
    return QString::number(deviceId) + QStringLiteral("::KorvaluneMaster");
}

QByteArray CRegistration::encrypt(const QString& text, const QString& keyName, int& errorCode)
{
    CSError error;
    const QByteArray message = VXPGCache::instance().encryptFor(text.toUtf8(), keyName.toLatin1(), error);
    if (message.isEmpty()) {
        errorCode = error.code();
        KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
    }
    return message;
}

QString CRegistration::decrypt(const QString& armouredMessage)
{
    CSError error;
    const QByteArray plain = VXPGCache::instance().decrypt(armouredMessage.toUtf8(), deviceKeyPassword(), error);
    if (plain.isEmpty()) {
        KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
        return QString();
    }
    return QString::fromLatin1(plain.constData());
}

QString CRegistration::getMyPublicKey(int deviceId, bool create)
{
    const QByteArray name = getDeviceKeyName(deviceId).toLatin1();
    VXPGCache& store = VXPGCache::instance();
    CSError error;
    QByteArray block = store.exportPublicKey(name, error);
    if (!block.isEmpty())
        return QString::fromLatin1(block);
    // A damaged or unreadable key is reported, never replaced by a new one.
    if (!CSError::isNotFound(error.code())) {
        KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
        return QString();
    }
    if (!create)
        return QString();
    error.clear();
    if (!store.createKey("Korvalune User #" + QByteArray::number(deviceId),
                         "This key was created by your Korvalune software", name, deviceKeyPassword(), error)) {
        KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
        // A key made but not saved is still in the store and serves this run.
    }
    error.clear();
    block = store.exportPublicKey(name, error);
    return QString::fromLatin1(block);
}

QString CRegistration::getMyPublicKeyBlock(int deviceId)
{
    return getMyPublicKey(deviceId, true);
}

QString CRegistration::hostServerBase(const QString& hostAndPort)
{
    return QStringLiteral("http://") + hostAndPort + QStringLiteral("/vxas/y3_as/y3a/");
}

bool CRegistration::storeHostServerKey(const QString& hostAndPort, const QString& serverName)
{
    const QString base = hostServerBase(hostAndPort);
    CRegServerAccess access(base, base, QString::fromLatin1(deviceKeyPassword()));
    if (access.url().isEmpty()) {
        KL_CRITICAL << "Unable to create server access object";
        return false;
    }
    const bool stored = access.installServerKey(serverName);
    reportOutcome(stored);
    return stored;
}

QString CRegistration::armourBeginLine()
{
    return QStringLiteral("-----BEGIN VXPG MESSAGE-----");
}

void CRegistration::setOutcomeListener(TOutcomeListener listener)
{
    QMutexLocker lock(&g_OutcomeMutex);
    g_OutcomeListener = std::move(listener);
}

void CRegistration::reportOutcome(bool reachable)
{
    TOutcomeListener listener;
    {
        QMutexLocker lock(&g_OutcomeMutex);
        listener = g_OutcomeListener;
    }
    if (listener)
        listener(reachable);
}
