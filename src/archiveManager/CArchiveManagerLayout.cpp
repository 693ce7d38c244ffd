// The places of the archive: computed from the base setting, remembered once
// the layout is made. Kept apart from the module so that every library can
// find the archive without linking the maintenance jobs.

#include "archiveManager/CArchiveManager.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"

namespace
{
struct TRememberedFolders
{
    QMutex mutex;
    QString paths[8]; // one per folder kind of the layout
};

TRememberedFolders& remembered()
{
    static TRememberedFolders folders;
    return folders;
}
} // namespace

QString CArchiveManager::getArchiveBasePath(bool create)
{
    QString base;
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (settings)
        base = settings->getDefaultArchivGroup();
    if (base.isEmpty()) {
        base = withSlash(CGlobalData::instance()->getDataPath());
        if (settings && !base.isEmpty())
            settings->setDefaultArchivGroup(base);
    }
    base = withSlash(base);
    if (create)
        makeFolder(base);
    return base;
}

QString CArchiveManager::getArchivPath(bool absolute, bool create)
{
    return folder(eArchiv, absolute, create);
}

QString CArchiveManager::getPreArchivPath(bool absolute, bool create)
{
    return folder(ePreArchiv, absolute, create);
}

QString CArchiveManager::getTempPath(bool absolute, bool create)
{
    return folder(eTemp, absolute, create);
}

QString CArchiveManager::getUpdatePath(bool absolute, bool create)
{
    return folder(eUpdate, absolute, create);
}

QString CArchiveManager::getPublishPath(bool absolute, bool create)
{
    return folder(ePublish, absolute, create);
}

QString CArchiveManager::getRestoredVersionsPath(bool absolute, bool create)
{
    return folder(eRestoredVersions, absolute, create);
}

QString CArchiveManager::getToDeletePath(bool absolute, bool create)
{
    return folder(eToDelete, absolute, create);
}

QString CArchiveManager::getTmpComparePath(bool absolute, bool create)
{
    const QString path = folder(eTmpCompare, absolute, create);
    if (absolute && create)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString CArchiveManager::getSpacePreArchivPath(quint32 spaceID, bool absolute, bool create)
{
    const QString name = QStringLiteral("preArchiv/%1/").arg(spaceID);
    const QString path = absolute ? getArchiveBasePath(true) + name : name;
    if (create)
        makeFolder(path);
    return path;
}

QString CArchiveManager::getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create)
{
    QString path = QStringLiteral("%1%2/%3")
                       .arg(getArchivPath(absolute, true), globalSpaceID.toUpper(), blobName.left(2).toUpper());
    if (create)
        makeFolder(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

void CArchiveManager::createArchiveFolders()
{
    {
        QMutexLocker locker(&remembered().mutex);
        for (QString& path : remembered().paths)
            path.clear();
    }
    getArchiveBasePath(true);
    const EFolder order[] = {eArchiv, ePreArchiv, eTemp, eUpdate, ePublish, eRestoredVersions, eToDelete, eTmpCompare};
    for (const EFolder kind : order) {
        const QString path = kind == eTmpCompare ? getTmpComparePath(true, true) : folder(kind, true, true);
        QMutexLocker locker(&remembered().mutex);
        remembered().paths[kind] = path;
    }
}

bool CArchiveManager::blobExistsInArchive(quint32 spaceID, const QByteArray& blobName, QFileInfo& fileInfo)
{
    const QString name = QString::fromLatin1(blobName.constData(), qstrnlen(blobName.constData(), blobName.size()));
    QString globalID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalID)) {
        KL_CRITICAL << "getGlobalIDForSpace failed" << spaceID << "version: " << QStringLiteral("\"%1\"").arg(name);
        return false;
    }
    if (!CSafePathComponent::isSafe(name) || !CSafePathComponent::isSafe(globalID)) {
        KL_CRITICAL << "refusing blob name as file name:" << QStringLiteral("\"%1\"").arg(name);
        return false;
    }
    const QString path = getBlobPath(globalID, name, true, true) + name;
    if (!CSafePathComponent::isInside(getArchivPath(true, false), path)) {
        KL_CRITICAL << "refusing blob path outside the archive:" << QStringLiteral("\"%1\"").arg(path);
        return false;
    }
    fileInfo.setFile(path);
    return fileInfo.exists();
}

QString CArchiveManager::relativeName(EFolder kind)
{
    switch (kind) {
    case eArchiv:
        return QStringLiteral("archiv/");
    case ePreArchiv:
        return QStringLiteral("preArchiv/");
    case eTemp:
        return QStringLiteral("temp/");
    case eUpdate:
        return QStringLiteral("update/");
    case ePublish:
        return QStringLiteral("publish/");
    case eRestoredVersions:
        return QStringLiteral("restoredVersions/");
    case eToDelete:
        return QStringLiteral("toDelete/");
    case eTmpCompare:
        return QStringLiteral("tmpCompare/");
    default:
        return QString();
    }
}

QString CArchiveManager::folder(EFolder kind, bool absolute, bool create)
{
    const QString name = relativeName(kind);
    if (!absolute)
        return name;
    QString path;
    {
        QMutexLocker locker(&remembered().mutex);
        path = remembered().paths[kind];
    }
    if (path.isEmpty()) {
        // temp/ and update/ live inside the archive folder, not beside it.
        const bool insideArchive = kind == eTemp || kind == eUpdate;
        path = (insideArchive ? getArchivPath(true, true) : getArchiveBasePath(true)) + name;
    }
    if (create)
        makeFolder(path);
    return path;
}

QString CArchiveManager::withSlash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

void CArchiveManager::makeFolder(const QString& path)
{
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        QDir().mkpath(path);
}
