#include "ReaderWriter/HostServerCom/CWebDAVSharedConnection.h"

#include <QNetworkAccessManager>

CWebDAVSharedConnection::CWebDAVSharedConnection()
    : m_Manager(new QNetworkAccessManager())
{
}

CWebDAVSharedConnection::~CWebDAVSharedConnection()
{
    delete m_Manager;
}

void CWebDAVSharedConnection::rememberFolder(const QString& folder)
{
    // A thread talks to few folders at a time; this only keeps a long life
    // of many spaces from growing without end.
    if (m_KnownFolders.size() >= 4096)
        m_KnownFolders.clear();
    m_KnownFolders.insert(folder);
}
