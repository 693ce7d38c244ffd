#include "archiveManager/CArchiveManager.h"

#include <QDir>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"

QString CArchiveManager::getArchiveBasePath(bool create)
{
    const QString base = CGlobalData::instance()->getDataPath();
    if (create)
        QDir().mkpath(base);
    return base;
}

QString CArchiveManager::getArchivPath(bool absolute, bool create)
{
    const QString name = QStringLiteral("archiv/");
    if (!absolute)
        return name;
    const QString path = getArchiveBasePath(create) + name;
    if (create)
        QDir().mkpath(path);
    return path;
}

QString CArchiveManager::getSpacePreArchivPath(quint32 spaceID, bool absolute, bool create)
{
    const QString name = QStringLiteral("preArchiv/%1/").arg(spaceID);
    if (!absolute)
        return name;
    const QString path = getArchiveBasePath(create) + name;
    if (create)
        QDir().mkpath(path);
    return path;
}

QString CArchiveManager::getToDeletePath(bool absolute, bool create)
{
    const QString name = QStringLiteral("toDelete/");
    if (!absolute)
        return name;
    const QString path = getArchiveBasePath(create) + name;
    if (create)
        QDir().mkpath(path);
    return path;
}

QString CArchiveManager::getTempPath(bool absolute, bool create)
{
    const QString name = QStringLiteral("temp/");
    if (!absolute)
        return name;
    const QString path = getArchiveBasePath(create) + name;
    if (create)
        QDir().mkpath(path);
    return path;
}

QString CArchiveManager::getPublishPath(bool absolute, bool create)
{
    const QString name = QStringLiteral("publish/");
    if (!absolute)
        return name;
    const QString path = getArchiveBasePath(create) + name;
    if (create)
        QDir().mkpath(path);
    return path;
}

QString CArchiveManager::getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create)
{
    const QString relative = QStringLiteral("%1/%2/").arg(globalSpaceID.toUpper(), blobName.left(2).toUpper());
    if (!absolute)
        return getArchivPath(false, false) + relative;
    const QString path = getArchivPath(true, create) + relative;
    if (create)
        QDir().mkpath(path);
    return path;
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
