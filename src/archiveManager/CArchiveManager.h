#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtGlobal>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"

// The places of the local archive. Every module finds its folders here and
// builds no archive path of its own. The folder getters answer from the paths
// remembered by createArchiveFolders() once it has run, so that a changed base
// setting takes effect only with the next layout (after a move of the archive).
class CArchiveManager
{
public:
    // The base setting, else the data folder, which then becomes the setting.
    // Always ends with "/": a base typed without it would put the archive
    // folders beside the base instead of inside it.
    static QString getArchiveBasePath(bool create)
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

    static QString getArchivPath(bool absolute, bool create) { return folder(eArchiv, absolute, create); }
    static QString getPreArchivPath(bool absolute, bool create) { return folder(ePreArchiv, absolute, create); }
    static QString getTempPath(bool absolute, bool create) { return folder(eTemp, absolute, create); }
    static QString getUpdatePath(bool absolute, bool create) { return folder(eUpdate, absolute, create); }
    static QString getPublishPath(bool absolute, bool create) { return folder(ePublish, absolute, create); }
    static QString getRestoredVersionsPath(bool absolute, bool create)
    {
        return folder(eRestoredVersions, absolute, create);
    }
    // Where folders that resisted deletion wait for the next start, which empties it.
    static QString getToDeletePath(bool absolute, bool create) { return folder(eToDelete, absolute, create); }
    // Decrypted copies made for comparisons land here: owner-only, because
    // they are plain content of the spaces.
    static QString getTmpComparePath(bool absolute, bool create)
    {
        const QString path = folder(eTmpCompare, absolute, create);
        if (absolute && create)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // The staging folder of one space's new versions, named by its local id.
    static QString getSpacePreArchivPath(quint32 spaceID, bool absolute, bool create)
    {
        const QString name = QStringLiteral("preArchiv/%1/").arg(spaceID);
        const QString path = absolute ? getArchiveBasePath(true) + name : name;
        if (create)
            makeFolder(path);
        return path;
    }

    // The folder of one blob: the space's global id, then the first two
    // characters of the blob name, both upper case. Both come from other
    // members; callers check them with CSafePathComponent before they join
    // the blob name (see blobExistsInArchive).
    static QString getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create)
    {
        QString path = QStringLiteral("%1%2/%3")
                           .arg(getArchivPath(absolute, true), globalSpaceID.toUpper(), blobName.left(2).toUpper());
        if (create)
            makeFolder(path);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        return path;
    }

    // Forgets the remembered folders and makes the whole layout under the
    // current base, remembering each folder.
    static void createArchiveFolders()
    {
        {
            QMutexLocker locker(&state().mutex);
            for (QString& remembered : state().remembered)
                remembered.clear();
        }
        getArchiveBasePath(true);
        const EFolder order[] = {eArchiv, ePreArchiv, eTemp, eUpdate, ePublish, eRestoredVersions, eToDelete,
                                 eTmpCompare};
        for (const EFolder kind : order) {
            const QString path = kind == eTmpCompare ? getTmpComparePath(true, true) : folder(kind, true, true);
            QMutexLocker locker(&state().mutex);
            state().remembered[kind] = path;
        }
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

private:
    enum EFolder
    {
        eArchiv = 0,
        ePreArchiv,
        eTemp,
        eUpdate,
        ePublish,
        eRestoredVersions,
        eToDelete,
        eTmpCompare,
        eFolderCount
    };

    struct TState
    {
        QMutex mutex;
        QString remembered[eFolderCount];
    };

    static TState& state()
    {
        static TState s;
        return s;
    }

    static QString relativeName(EFolder kind)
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

    static QString folder(EFolder kind, bool absolute, bool create)
    {
        const QString name = relativeName(kind);
        if (!absolute)
            return name;
        QString path;
        {
            QMutexLocker locker(&state().mutex);
            path = state().remembered[kind];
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

    static QString withSlash(const QString& path)
    {
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
            return path;
        return path + QLatin1Char('/');
    }

    static void makeFolder(const QString& path)
    {
        if (!path.isEmpty() && !QFileInfo(path).isDir())
            QDir().mkpath(path);
    }
};
