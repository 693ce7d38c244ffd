#include "app/spaces/CDoduConverter.h"

#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "IniFile/CServerAccessKeyManager.h"
#include "IniFile/createUniqueID.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr int kWebDAV = 3;
constexpr int kWebDAVS = 4;
constexpr int kPersonalServer = 5;
} // namespace

QString CDoduConverter::indexKeyOf(const CServerAccessKeyFile& key)
{
    if ((key.getType() == kWebDAV || key.getType() == kWebDAVS) && key.getDoduType() == 0) {
        QString url = key.getHostUrl() + key.getStartDir() + QStringLiteral("/:") + key.getUserName();
        url.replace(QStringLiteral("http://"), QStringLiteral("dav://"), Qt::CaseInsensitive);
        url.replace(QStringLiteral("https://"), QStringLiteral("davs://"), Qt::CaseInsensitive);
        return url;
    }
    if (key.getType() == kPersonalServer) {
        QString url = key.getHostUrl();
        url.replace(QStringLiteral("http://"), QStringLiteral("klp://"), Qt::CaseInsensitive);
        return url;
    }
    return QString();
}

bool CDoduConverter::convert(CServerAccessKeyFile& key, QByteArray& globalDepotID)
{
    globalDepotID = createUniqueID().toLatin1();
    key.setCryptUserName(CGlobalData::instance()->getUserName());
    key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
    key.setVersion(CGlobalData::getServerAccessKeyFileVersion());
    key.setGlobalDepotID(globalDepotID);
    if (key.save())
        return true;
    KL_CRITICAL << "failed to save the converted access key" << quoted(key.getFileName());
    return false;
}

bool CDoduConverter::loadInServerAccessKeys()
{
    CServerAccessKeyManager* manager = CServerAccessKeyManager::instance();
    manager->reloadFiles();
    QMap<QString, CServerAccessKeyFile> keys;
    manager->getServerAccessKeyFiles(keys);
    bool allSaved = true;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        CServerAccessKeyFile& key = it.value();
        const QString indexKey = indexKeyOf(key);
        if (indexKey.isEmpty())
            continue;
        if (m_GlobalDepotIDs.contains(indexKey)) {
            KL_CRITICAL << "Doublette gefunden!!" << quoted(indexKey);
            return false;
        }
        QByteArray globalDepotID = key.getGlobalDepotID();
        const bool isWebDAV = key.getType() != kPersonalServer;
        if (isWebDAV && key.getVersion() == QLatin1String("1.0") && !convert(key, globalDepotID))
            allSaved = false;
        m_GlobalDepotIDs.insert(indexKey, globalDepotID);
    }
    return allSaved;
}

bool CDoduConverter::getGlobalDepotID(const QString& url, QByteArray& globalDepotID) const
{
    const auto it = m_GlobalDepotIDs.constFind(url);
    if (it == m_GlobalDepotIDs.constEnd())
        return false;
    globalDepotID = it.value();
    return true;
}

bool CDoduConverter::containsGlobalDepotID(const QByteArray& globalDepotID) const
{
    auto it = m_GlobalDepotIDs.constEnd();
    while (it != m_GlobalDepotIDs.constBegin()) {
        --it;
        if (it.value() == globalDepotID)
            return true;
    }
    return false;
}

void CDoduConverter::clear()
{
    m_GlobalDepotIDs.clear();
}
