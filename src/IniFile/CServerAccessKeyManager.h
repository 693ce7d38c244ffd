#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include "IniFile/CServerAccessKeyFile.h"
#include "threading/CSingleton.h"

// The process-wide index of the stored server access keys: the user's own
// depots ("server_access_keys/") and the remote depots of joined spaces
// ("remote_server_access_keys/"). Users call reloadFiles before they look up.
// Keys handed out are copies without crypter inputs.
class CServerAccessKeyManager : public CSingleton<CServerAccessKeyManager>
{
    friend class CSingleton<CServerAccessKeyManager>;

public:
    ~CServerAccessKeyManager() override;

    // True only when both folders were read completely.
    bool reloadFiles();

    bool getServerAccessKeyFile(const QByteArray& globalDepotID, CServerAccessKeyFile& out);
    bool getRemoteServerAccessKeyFile(const QByteArray& globalSpaceID, CServerAccessKeyFile& out);
    bool getServerAccessKeyFiles(QMap<QString, CServerAccessKeyFile>& out);
    bool getRemoteServerAccessKeyFiles(QMap<QString, CServerAccessKeyFile>& out);

private:
    CServerAccessKeyManager();

    // Runs under m_Mutex, held by reloadFiles.
    bool loadFiles(bool local);

    QMutex m_Mutex;
    QList<CServerAccessKeyFile> m_ServerAccessKeyFiles;
    QList<CServerAccessKeyFile> m_RemoteServerAccessKeyFiles;
    QMap<QString, int> m_ServerAccessKeyFileNames;
    QMap<QString, int> m_RemoteServerAccessKeyFileNames;
    QMap<QByteArray, int> m_ServerAccessKeyGlobalDepotIDs;
    QMap<QByteArray, int> m_RemoteServerAccessKeyGlobalSpaceIDs;
};
