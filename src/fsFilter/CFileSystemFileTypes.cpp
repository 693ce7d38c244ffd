#include "fsFilter/CFileSystemFileTypes.h"

#include <QReadLocker>
#include <QWriteLocker>

#include "fsFilter/CFSFileTypes.h"
#include "fsFilter/CFSFileTypesFile.h"
#include "threading/logging/createLogStream.h"

CFileSystemFileTypes::CFileSystemFileTypes()
    : m_FileTypes(nullptr)
{
    initialize();
}

CFileSystemFileTypes::~CFileSystemFileTypes()
{
    delete m_FileTypes;
}

bool CFileSystemFileTypes::initialize()
{
    CFSFileTypesFile file(QStringLiteral("default.ini"));
    if (!file.load()) {
        KL_CRITICAL << "failed to load default file types file ...";
        return false;
    }
    QWriteLocker lock(&m_Lock);
    delete m_FileTypes;
    m_FileTypes = file.getFileTypes();
    return true;
}

bool CFileSystemFileTypes::getGroups(QStringList& groups)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->getGroups(groups);
}

bool CFileSystemFileTypes::getFileTypesOfGroup(const QString& group, QStringList& types)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->getFileTypesOfGroup(group, types);
}

bool CFileSystemFileTypes::getGroupOfFileType(const QString& type, QString& group)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->getGroupOfFileType(type, group);
}

bool CFileSystemFileTypes::getAllFileTypes(QStringList& types)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->getAllFileTypes(types);
}

bool CFileSystemFileTypes::getExtensions(const QString& type, QStringList& extensions)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->getExtensions(type, extensions);
}

bool CFileSystemFileTypes::hasFileType(const QString& type)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->hasFileType(type);
}

bool CFileSystemFileTypes::hasGroup(const QString& group)
{
    QReadLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->hasGroup(group);
}

void CFileSystemFileTypes::setExtensions(const QString& type, const QStringList& extensions)
{
    QWriteLocker lock(&m_Lock);
    if (m_FileTypes)
        m_FileTypes->setExtensions(type, extensions);
}

bool CFileSystemFileTypes::addExtensions(const QString& type, const QStringList& extensions)
{
    QWriteLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->addExtensions(type, extensions);
}

bool CFileSystemFileTypes::removeFileType(const QString& type)
{
    QWriteLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->removeFileType(type);
}

void CFileSystemFileTypes::setFileType(const QString& group, const QString& type, const QStringList& extensions)
{
    QWriteLocker lock(&m_Lock);
    if (m_FileTypes)
        m_FileTypes->setFileType(group, type, extensions);
}

bool CFileSystemFileTypes::addFileType(const QString& group, const QString& type, const QStringList& extensions)
{
    QWriteLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->addFileType(group, type, extensions);
}

bool CFileSystemFileTypes::removeExtensionsOfGroup(const QString& group)
{
    QWriteLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->removeExtensionsOfGroup(group);
}

void CFileSystemFileTypes::setGroupOfFileType(const QString& type, const QString& group)
{
    QWriteLocker lock(&m_Lock);
    if (m_FileTypes)
        m_FileTypes->setGroupOfFileType(type, group);
}

bool CFileSystemFileTypes::removeGroup(const QString& group)
{
    QWriteLocker lock(&m_Lock);
    return m_FileTypes && m_FileTypes->removeGroup(group);
}
