#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"

// The places of the local archive, as far as the transfer side needs them: the
// archive folder below the base folder, and the folder of one blob (the space's
// global id, then the first two characters of the blob name, both upper case).
class CArchiveManager
{
public:
    static QString getArchiveBasePath(bool create)
    {
        const QString base = CGlobalData::instance()->getDataPath();
        if (create)
            QDir().mkpath(base);
        return base;
    }

    static QString getArchivPath(bool absolute, bool create)
    {
        const QString name = QStringLiteral("archiv/");
        if (!absolute)
            return name;
        const QString path = getArchiveBasePath(create) + name;
        if (create)
            QDir().mkpath(path);
        return path;
    }

    // The folder of decrypted copies made for comparisons: owner-only,
    // because what lands there is plain content of the spaces.
    static QString getTmpComparePath(bool absolute, bool create)
    {
        const QString name = QStringLiteral("tmpCompare/");
        if (!absolute)
            return name;
        const QString path = getArchiveBasePath(create) + name;
        if (create) {
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        return path;
    }

    static QString getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create)
    {
        const QString relative =
            QStringLiteral("%1/%2/").arg(globalSpaceID.toUpper(), blobName.left(2).toUpper());
        if (!absolute)
            return getArchivPath(false, false) + relative;
        const QString path = getArchivPath(true, create) + relative;
        if (create)
            QDir().mkpath(path);
        return path;
    }

    // Points `fileInfo` at the blob's place in the space's archive folder and
    // answers whether the blob is there. A blob name that is no single safe path
    // component (it comes from another member) is refused and names no place.
    static bool blobExistsInArchive(quint32 spaceID, const QByteArray& blobName, QFileInfo& fileInfo)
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
};
