#include "IniFile/CServerAccessKeyManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <algorithm>

#include "IniFile/CGlobalData.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CServerAccessKeyManager::CServerAccessKeyManager() = default;

CServerAccessKeyManager::~CServerAccessKeyManager() = default;

bool CServerAccessKeyManager::reloadFiles()
{
    QMutexLocker lock(&m_Mutex);
    const bool local = loadFiles(true);
    const bool remote = loadFiles(false);
    return local && remote;
}

bool CServerAccessKeyManager::loadFiles(bool local)
{
    CGlobalData* data = CGlobalData::instance();
    const QString folder = local ? data->getServerAccessKeysPath(true) : data->getRemoteServerAccessKeysPath(true);
    QList<CServerAccessKeyFile>& files = local ? m_ServerAccessKeyFiles : m_RemoteServerAccessKeyFiles;
    QMap<QString, int>& names = local ? m_ServerAccessKeyFileNames : m_RemoteServerAccessKeyFileNames;
    files.clear();
    names.clear();
    if (local)
        m_ServerAccessKeyGlobalDepotIDs.clear();
    else
        m_RemoteServerAccessKeyGlobalSpaceIDs.clear();

    QDir directory(folder);
    if (!directory.exists()) {
        KL_CRITICAL << "no remote server access key files found";
        return false;
    }
    QStringList patterns;
    if (local)
        patterns << QLatin1Char('*') + CGlobalData::getDoduExtension() << QLatin1Char('*') + CGlobalData::getSakhsExtension()
                 << QLatin1Char('*') + CGlobalData::getSakpExtension();
    patterns << QLatin1Char('*') + CGlobalData::getSakwExtension() << QLatin1Char('*') + CGlobalData::getSakwsExtension();
    QFileInfoList entries =
        directory.entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    // By suffix, then by name, both descending and by character code.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QString suffixA = a.fileName().section(QLatin1Char('.'), -1);
        const QString suffixB = b.fileName().section(QLatin1Char('.'), -1);
        if (suffixA != suffixB)
            return suffixA > suffixB;
        return a.fileName() > b.fileName();
    });
    if (entries.isEmpty()) {
        KL_CRITICAL << "no remote server access key files found";
        return false;
    }

    bool complete = true;
    for (const QFileInfo& entry : qAsConst(entries)) {
        const QString path = folder + entry.fileName();
        CServerAccessKeyFile key(path);
        key.setCryptUserName(data->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        if (!key.load()) {
            KL_CRITICAL << "error loading server access key file" << QStringLiteral("\"%1\"").arg(path);
            complete = false;
            continue;
        }
        const int index = files.size();
        if (local) {
            files.append(key);
            if ((index + 1) != m_ServerAccessKeyFiles.size()) {
                criticalAssert("((index + 1) == m_ServerAccessKeyFiles.size())", __FILE__, __LINE__);
                return false;
            }
            names.insert(entry.fileName(), index);
            m_ServerAccessKeyGlobalDepotIDs.insert(key.getGlobalDepotID(), index);
            continue;
        }
        if (key.getDoduType() != CServerAccessKeyFile::eRemoteDepot) {
            criticalAssert("(sak.getDoduType() == CServerAccessKeyFile::eRemoteDepot)", __FILE__, __LINE__);
            return false;
        }
        files.append(key);
        if ((index + 1) != m_RemoteServerAccessKeyFiles.size()) {
            criticalAssert("((index + 1) == m_RemoteServerAccessKeyFiles.size())", __FILE__, __LINE__);
            return false;
        }
        names.insert(entry.fileName(), index);
        const QByteArray globalSpaceID = entry.fileName().section(QLatin1Char('.'), 0, 0).toLatin1();
        if (globalSpaceID.isEmpty())
            criticalAssert("!globalSpaceID.isEmpty()", __FILE__, __LINE__);
        else
            m_RemoteServerAccessKeyGlobalSpaceIDs.insert(globalSpaceID, index);
    }
    return complete;
}

bool CServerAccessKeyManager::getServerAccessKeyFile(const QByteArray& globalDepotID, CServerAccessKeyFile& out)
{
    QMutexLocker lock(&m_Mutex);
    const auto found = m_ServerAccessKeyGlobalDepotIDs.constFind(globalDepotID);
    if (found == m_ServerAccessKeyGlobalDepotIDs.constEnd())
        return false;
    const int index = found.value();
    if (index >= m_ServerAccessKeyFiles.size()) {
        criticalAssert("(index < m_ServerAccessKeyFiles.size())", __FILE__, __LINE__);
        return false;
    }
    out = m_ServerAccessKeyFiles.at(index);
    return true;
}

bool CServerAccessKeyManager::getRemoteServerAccessKeyFile(const QByteArray& globalSpaceID, CServerAccessKeyFile& out)
{
    QMutexLocker lock(&m_Mutex);
    const auto found = m_RemoteServerAccessKeyGlobalSpaceIDs.constFind(globalSpaceID);
    if (found == m_RemoteServerAccessKeyGlobalSpaceIDs.constEnd())
        return false;
    const int index = found.value();
    if (index >= m_RemoteServerAccessKeyFiles.size()) {
        criticalAssert("(index < m_RemoteServerAccessKeyFiles.size())", __FILE__, __LINE__);
        return false;
    }
    out = m_RemoteServerAccessKeyFiles.at(index);
    return true;
}

bool CServerAccessKeyManager::getServerAccessKeyFiles(QMap<QString, CServerAccessKeyFile>& out)
{
    QMutexLocker lock(&m_Mutex);
    out.clear();
    for (auto i = m_ServerAccessKeyFileNames.constBegin(); i != m_ServerAccessKeyFileNames.constEnd(); ++i) {
        if (i.value() >= m_ServerAccessKeyFiles.size()) {
            criticalAssert("(i.value() < m_ServerAccessKeyFiles.size())", __FILE__, __LINE__);
            return false;
        }
        out.insert(i.key(), m_ServerAccessKeyFiles.at(i.value()));
    }
    return true;
}

bool CServerAccessKeyManager::getRemoteServerAccessKeyFiles(QMap<QString, CServerAccessKeyFile>& out)
{
    QMutexLocker lock(&m_Mutex);
    out.clear();
    for (auto i = m_RemoteServerAccessKeyFileNames.constBegin(); i != m_RemoteServerAccessKeyFileNames.constEnd();
         ++i) {
        if (i.value() >= m_RemoteServerAccessKeyFiles.size()) {
            criticalAssert("(i.value() < m_RemoteServerAccessKeyFiles.size())", __FILE__, __LINE__);
            return false;
        }
        out.insert(i.key(), m_RemoteServerAccessKeyFiles.at(i.value()));
    }
    return true;
}
