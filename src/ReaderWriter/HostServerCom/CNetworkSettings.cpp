#include "ReaderWriter/HostServerCom/CNetworkSettings.h"

#include <QFile>

#include <QMetaType>
#include <QMutexLocker>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "IniFile/CServerAccessKeyManager.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KLDeployment.h"
#include "cryptography/CStaticDataCrypter.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QList<QDomElement> elementsBelow(const QDomElement& parent, const QString& name)
{
    QList<QDomElement> elements;
    const QDomNodeList nodes = parent.elementsByTagName(name);
    for (int i = 0; i < nodes.count(); ++i)
        elements.append(nodes.at(i).toElement());
    return elements;
}

QList<quint32> resultCodes(const QDomElement& request, const QString& name)
{
    QList<quint32> codes;
    for (const QDomElement& element : elementsBelow(request, name))
        codes.append(element.text().toUInt());
    return codes;
}
} // namespace

CNetworkSettings::CNetworkSettings()
{
    qRegisterMetaType<CNetworkSettings::TAuthentication>("CNetworkSettings::TAuthentication");
    reload();
    reloadUserSettings();
    reinit();
}

CNetworkSettings::~CNetworkSettings()
{
    QMutexLocker lock(&m_Mutex);
    m_WebDAVSettings.clear();
    m_WebDAVUserSettings.clear();
}

bool CNetworkSettings::reinit()
{
    // Under the lock like every other member: dialogs read the proxy while
    // the transfer side re-reads it.
    QMutexLocker lock(&m_Mutex);
    CIniFileSettings* settings = CIniFileSettings::instance();
    m_Proxy = QNetworkProxy();
    const int type = settings->getProxySettings(m_Proxy);
    if (type == 0) {
        const QNetworkProxy detected = detectSystemProxy();
        if (detected != m_Proxy) {
            KL_DEBUG << "automatic updating Proxy";
            m_Proxy = detected;
            settings->setProxySettings(m_Proxy, 0);
        }
    }
    KL_DEBUG << "Proxy-Settings: ";
    KL_DEBUG << "Type: " << int(m_Proxy.type());
    KL_DEBUG << "Host: " << quoted(m_Proxy.hostName());
    KL_DEBUG << "Port: " << m_Proxy.port();
    QNetworkProxy::setApplicationProxy(m_Proxy);
    m_Ports = settings->getPorts();
    KL_DEBUG << "Ports: " << m_Ports;
    m_Blocksize = settings->getBlockSize();
    KL_DEBUG << "Blocksize: " << m_Blocksize;
    m_ServerAccessKeyManager = CServerAccessKeyManager::instance();
    return m_ServerAccessKeyManager->reloadFiles();
}

QNetworkProxy CNetworkSettings::getProxy() const
{
    QMutexLocker lock(&m_Mutex);
    if (m_Proxy.type() == QNetworkProxy::DefaultProxy)
        criticalAssert("m_Proxy.type() != QNetworkProxy::DefaultProxy", __FILE__, __LINE__);
    return m_Proxy;
}

void CNetworkSettings::setProxy(const QNetworkProxy& proxy)
{
    QMutexLocker lock(&m_Mutex);
    QNetworkProxy::setApplicationProxy(proxy);
    m_Proxy = proxy;
}

QNetworkProxy CNetworkSettings::detectSystemProxy() const
{
    QNetworkProxy result(QNetworkProxy::NoProxy);
    const QNetworkProxyQuery query(QUrl(CIniFileSettings::instance()->getPingUrl()),
                                   QNetworkProxyQuery::UrlRequest);
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
        if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.hostName().isEmpty() && proxy.port() > 1)
            return proxy;
    }
    return result;
}

QString CNetworkSettings::proxyToString() const
{
    const QNetworkProxy proxy = getProxy();
    static const char* const names[] = {"DefaultProxy", "Socks5Proxy", "NoProxy",
                                        "HttpProxy",    "HttpCachingProxy", "FtpCachingProxy"};
    const int type = int(proxy.type());
    const QString typeName = (type >= 0 && type <= 5) ? QString::fromLatin1(names[type])
                                                      : QStringLiteral("ERROR UNKNOWN TYPE");
    return QStringLiteral("host: %1 port: %4 type: %5\n").arg(proxy.hostName()).arg(proxy.port()).arg(typeName);
}

quint64 CNetworkSettings::getBlocksize() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Blocksize;
}

quint32 CNetworkSettings::getPorts() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Ports;
}

bool CNetworkSettings::getLogPageSize(quint32 spaceID, quint64& pageSize) const
{
    pageSize = 2000;
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    if (!spaces->isWebDavSpace(spaceID))
        return true;
    QMutexLocker lock(&m_Mutex);
    if (!m_ServerAccessKeyManager)
        return false;
    QString globalDepotID;
    if (!spaces->getGlobalDepotIDForSpace(spaceID, globalDepotID))
        return false;
    CServerAccessKeyFile key;
    if (!globalDepotID.isEmpty()) {
        if (!m_ServerAccessKeyManager->getServerAccessKeyFile(globalDepotID.toLatin1(), key))
            return false;
        pageSize = key.getLogPageSize();
        return true;
    }
    QString globalSpaceID;
    if (!spaces->getGlobalIDForSpace(spaceID, globalSpaceID))
        return false;
    if (globalSpaceID.isEmpty()) {
        criticalAssert("!globalSpaceID.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    if (!m_ServerAccessKeyManager->getRemoteServerAccessKeyFile(globalSpaceID.toLatin1(), key))
        return false;
    pageSize = key.getLogPageSize();
    return true;
}

bool CNetworkSettings::buildDepotUrl(const QByteArray& globalDepotID, QString& url) const
{
    QMutexLocker lock(&m_Mutex);
    if (!m_ServerAccessKeyManager)
        return false;
    CServerAccessKeyFile key;
    if (!m_ServerAccessKeyManager->getServerAccessKeyFile(globalDepotID, key))
        return false;
    const int protocol = key.getType();
    if (protocol != CServerAccessKeyFile::eWebDAV && protocol != CServerAccessKeyFile::eWebDAVs
        && protocol != CServerAccessKeyFile::eKlp)
        return false;
    QString base = key.getHostUrl() + key.getStartDir() + QLatin1Char('/');
    if (protocol == CServerAccessKeyFile::eKlp) {
        url = base.replace(QLatin1String("http://"), QLatin1String("klp://"), Qt::CaseInsensitive);
        return true;
    }
    QString scheme;
    if (base.startsWith(QLatin1String("http://"))) {
        scheme = QStringLiteral("dav://");
        base.remove(QLatin1String("http://"), Qt::CaseInsensitive);
    } else if (base.startsWith(QLatin1String("https://"))) {
        // A TLS host stays a TLS host.
        scheme = QStringLiteral("davs://");
        base.remove(0, 8);
    }
    if (base.startsWith(QLatin1String("dav://"))) {
        scheme = QStringLiteral("dav://");
        base.remove(0, 6);
    } else if (base.startsWith(QLatin1String("davs://"))) {
        scheme = QStringLiteral("davs://");
        base.remove(0, 7);
    }
    // Encoded, so that "@", ":", "/", "?" or "#" in a credential cannot move
    // the host; parsing the address decodes them again.
    url = scheme + QString::fromLatin1(QUrl::toPercentEncoding(key.getUserName())) + QLatin1Char(':')
          + QString::fromLatin1(QUrl::toPercentEncoding(key.getPassword())) + QLatin1Char('@') + base;
    return true;
}

QString CNetworkSettings::normalizeWebDAVHost(const QString& host)
{
    for (const char* provider : {KL_WEBDAV_PROVIDER_HOST_1, KL_WEBDAV_PROVIDER_HOST_2}) {
        const QString name = QString::fromUtf8(provider);
        // Only the provider's own host and its sub-domains: a host that merely
        // contains the name would get the provider's settings and skip the test.
        if (!name.isEmpty()
            && (host.compare(name, Qt::CaseInsensitive) == 0
                || host.endsWith(QLatin1Char('.') + name, Qt::CaseInsensitive)))
            return name;
    }
    return host;
}

void CNetworkSettings::reload()
{
    QMutexLocker lock(&m_Mutex);
    loadInto(CGlobalData::getWebDAVSettingsFileName(), m_WebDAVSettings, "WebDAV-Settings loaded!",
             "WebDAV-Settings not loaded!");
}

void CNetworkSettings::reloadUserSettings()
{
    QMutexLocker lock(&m_Mutex);
    loadInto(CGlobalData::getWebDAVUserSettingsFileName(), m_WebDAVUserSettings, "WebDAV-User-Settings loaded!",
             "WebDAV-User-Settings not loaded!");
}

void CNetworkSettings::loadInto(const QString& fileName, QHash<QString, CWebDAVSettings>& table, const char* loaded,
                                const char* notLoaded)
{
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(), CEncryptionSettings());
    const QString path = CGlobalData::instance()->getDataPath() + fileName;
    // The user's white-list is written by the first compatibility test that
    // passes: until then there is none, and that is no fault.
    if (&table == &m_WebDAVUserSettings && !QFile::exists(path)) {
        KL_DEBUG << notLoaded << "no file yet";
        return;
    }
    if (!m_Reader.readFileEncrypted(path, &crypter)) {
        KL_CRITICAL << notLoaded;
        return;
    }
    KL_DEBUG << loaded;
    parseDocument(table);
}

void CNetworkSettings::parseDocument(QHash<QString, CWebDAVSettings>& table)
{
    QDomDocument document;
    if (!m_Reader.getDocument(document)) {
        KL_CRITICAL << "failed to get Document.";
        return;
    }
    const QDomNodeList expected = document.elementsByTagName(QStringLiteral("EXPECTEDRESULTS"));
    if (expected.count() == 0) {
        KL_CRITICAL << "Empty Settings!";
        return;
    }
    if (expected.count() > 1) {
        KL_CRITICAL << "Wrong Settings, more than one WebDAV-Config for expected Results!";
        return;
    }
    for (const QDomElement& hostElement : elementsBelow(expected.at(0).toElement(), QStringLiteral("HOST"))) {
        const QList<QDomElement> urls = elementsBelow(hostElement, QStringLiteral("URL"));
        if (urls.size() != 1) {
            KL_CRITICAL << "Wrong Settings, more than one URL!";
            return;
        }
        const QString host = urls.first().text();
        for (const QDomElement& protocol : elementsBelow(hostElement, QStringLiteral("PROTOCOL"))) {
            const QString name = protocol.attribute(QStringLiteral("name"));
            const QList<QDomElement> progress = elementsBelow(protocol, QStringLiteral("PROGRESSENABLED"));
            if (progress.size() > 1) {
                KL_CRITICAL << "Wrong Settings, more than one PROGRESSENABLED!";
                return;
            }
            const QList<QDomElement> overwrite = elementsBelow(protocol, QStringLiteral("UPLOADOVERWRITEENABLED"));
            if (overwrite.size() > 1) {
                KL_CRITICAL << "Wrong Settings, more than one UPLOADOVERWRITEENABLED!";
                return;
            }
            const QList<QDomElement> head = elementsBelow(protocol, QStringLiteral("VERIFICATIONWITHHEAD"));
            if (head.size() > 1) {
                KL_CRITICAL << "Wrong Settings, more than one VERIFICATIONWITHHEAD!";
                return;
            }
            const bool progressEnabled = progress.isEmpty() || progress.first().text() == QLatin1String("TRUE");
            const bool overwriteEnabled = !overwrite.isEmpty() && overwrite.first().text() == QLatin1String("TRUE");
            const bool verificationWithHead = !head.isEmpty() && head.first().text() == QLatin1String("TRUE");
            for (const QDomElement& request : elementsBelow(protocol, QStringLiteral("REQUEST"))) {
                const QList<QDomElement> keywords = elementsBelow(request, QStringLiteral("KEYWORD"));
                if (keywords.size() != 1) {
                    KL_CRITICAL << "Wrong Settings, more than one KEYWORD!";
                    return;
                }
                CWebDAVSettings record = table.value(host);
                if (!record.m_ProgressEnabled.contains(name))
                    record.m_ProgressEnabled.insert(name, progressEnabled);
                if (!record.m_UploadOverwriteEnabled.contains(name))
                    record.m_UploadOverwriteEnabled.insert(name, overwriteEnabled);
                if (!record.m_VerificationWithHead.contains(name))
                    record.m_VerificationWithHead.insert(name, verificationWithHead);
                record.m_Requests[keywords.first().text()].append(
                    CHostConfiguration(name, resultCodes(request, QStringLiteral("RESULTSUCCESS")),
                                       resultCodes(request, QStringLiteral("RESULTFAIL"))));
                table.insert(host, record);
            }
        }
    }
}

bool CNetworkSettings::hasWebDAVSettings(const QString& host) const
{
    QMutexLocker lock(&m_Mutex);
    return m_WebDAVSettings.contains(normalizeWebDAVHost(host));
}

bool CNetworkSettings::getWebDAVSettings(const QString& host, const QString& protocol) const
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_WebDAVUserSettings.constFind(host);
    if (it == m_WebDAVUserSettings.constEnd())
        return false;
    for (const QList<CHostConfiguration>& configurations : it->m_Requests) {
        for (const CHostConfiguration& configuration : configurations) {
            if (configuration.m_ProtocolName == protocol)
                return true;
        }
    }
    return false;
}

const CWebDAVSettings* CNetworkSettings::findRecord(const QString& host) const
{
    const QString normalized = normalizeWebDAVHost(host);
    auto it = m_WebDAVSettings.constFind(normalized);
    if (it != m_WebDAVSettings.constEnd())
        return &it.value();
    it = m_WebDAVUserSettings.constFind(normalized);
    if (it != m_WebDAVUserSettings.constEnd())
        return &it.value();
    return nullptr;
}

bool CNetworkSettings::isVerificationWithHead(const QString& host, const QString& protocol) const
{
    QMutexLocker lock(&m_Mutex);
    const CWebDAVSettings* record = findRecord(host);
    return record ? record->m_VerificationWithHead.value(protocol, false) : false;
}

bool CNetworkSettings::isUploadOverwriteEnabled(const QString& host, const QString& protocol) const
{
    QMutexLocker lock(&m_Mutex);
    const CWebDAVSettings* record = findRecord(host);
    return record ? record->m_UploadOverwriteEnabled.value(protocol, false) : false;
}

bool CNetworkSettings::isProgressEnabled(const QString& host, const QString& protocol) const
{
    QMutexLocker lock(&m_Mutex);
    const CWebDAVSettings* record = findRecord(host);
    return record ? record->m_ProgressEnabled.value(protocol, true) : false;
}

QList<quint32> CNetworkSettings::expectedResults(const QString& host, const QString& keyword,
                                                 const QString& protocol, bool success) const
{
    QMutexLocker lock(&m_Mutex);
    const CWebDAVSettings* record = findRecord(host);
    if (!record)
        return {};
    for (const CHostConfiguration& configuration : record->m_Requests.value(keyword)) {
        if (configuration.m_ProtocolName == protocol)
            return success ? configuration.m_ResultSuccess : configuration.m_ResultFail;
    }
    return {};
}

QList<quint32> CNetworkSettings::getExpectedResultFail(const QString& host, const QString& keyword,
                                                       const QString& protocol) const
{
    return expectedResults(host, keyword, protocol, false);
}

QList<quint32> CNetworkSettings::getExpectedResultSuccess(const QString& host, const QString& keyword,
                                                          const QString& protocol) const
{
    return expectedResults(host, keyword, protocol, true);
}
