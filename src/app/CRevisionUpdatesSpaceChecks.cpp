// The start-up checks of the spaces of CRevisionUpdates.
#include "app/CRevisionUpdates.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CSpaceCookie.h"
#include "IniFile/CSpaceCookieFile.h"
#include "app/CUpgradeSchemaChecks.h"
#include "threading/exceptions/exceptionFrame.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CSpaceEntry.h"
#include "fsapi/CFSOperations.h"
#include "system/CFSVolumeInformation.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "app/CSpaceList.h"

namespace
{
enum TSpaceError : quint32
{
    eNoError = 0,
    eErrorLogin = 1,
    eErrorParser = 5,
    eErrorRootPathLost = 6,
    eErrorRootPathInvalid = 7
};

QMutex s_DialogMutex;
CRevisionUpdates::TMissingSpacesDialog s_MissingSpacesDialog;
} // namespace

void CRevisionUpdates::setMissingSpacesDialog(const TMissingSpacesDialog& dialog)
{
    QMutexLocker lock(&s_DialogMutex);
    s_MissingSpacesDialog = dialog;
}

void CRevisionUpdates::resetSpacesUpdate()
{
    catchAndLog("resetSpaceUpdate", false, [this] {
        CDBSpaceModelAPI* api = getDBSpaceModelAPI();
        CSpaceList spaces;
        api->getSpacesWithoutUserInfo(spaces.m_Spaces);
        for (const CSpaceEntry* space : qAsConst(spaces.m_Spaces)) {
            KL_DEBUG << quoted(space->getSpaceName()) << space->getSpaceStatus();
            if (space->getSpaceError() == eErrorParser) {
                api->setSpaceError(space->getEntrySpaceID(), eNoError);
                api->resetTransferInStatus(space->getEntrySpaceID());
                KL_DEBUG << space->getEntrySpaceID();
            }
        }
        api->deleteSpaceMetaEntriesByValue(QStringLiteral("SPACE_ERROR_PARSER"));
        return true;
    });
}

bool CRevisionUpdates::checkCookie(const QString& folder, const QString& globalSpaceID)
{
    const QString path = folder + CGlobalData::getSpaceMetaFolderName() + CGlobalData::getSpaceCookieFileName();
    KL_DEBUG << "searching for cookie file" << quoted(path);
    CFSOperations files;
    const bool exists = catchAndLog("checkCookie", false, [&] { return files.fileExists(path); });
    if (!exists) {
        KL_CRITICAL << "no cookie file found";
        return false;
    }
    CSpaceCookieFile cookieFile(path);
    if (!cookieFile.loadFile()) {
        KL_CRITICAL << "failed to load cookie file";
        return false;
    }
    quint32 key = 0;
    if (!cookieFile.findCookieByGlobalSpaceID(globalSpaceID, key))
        return false;
    KL_DEBUG << "cookieExistsByGlobalSpaceID";
    QString volumeName;
    QString fileSystemName;
    quint64 serialNumber = 0;
    quint32 maxComponentLength = 0;
    quint32 flags = 0;
    if (!CFSVolumeInformation::getVolumeInformationByPath(folder, volumeName, fileSystemName, serialNumber,
                                                           maxComponentLength, flags))
        return false;
    CSpaceCookie cookie;
    return cookieFile.getCookie(key, cookie) && cookie.getSerialNumber() == serialNumber;
}

void CRevisionUpdates::markSpaceFolderLost(const QList<CSpaceEntry*>& spaces)
{
    catchAndLog("onSkipSpace", false, [&] {
        CDBSpaceModelAPI* api = getDBSpaceModelAPI();
        for (const CSpaceEntry* space : spaces) {
            api->setSpaceError(space->getEntrySpaceID(), eErrorRootPathLost);
            api->setTransferEnabled(space->getEntrySpaceID(), false);
        }
        return true;
    });
}

void CRevisionUpdates::checkSpacesPathAndResetTraffic(bool interactive)
{
    CSpaceList spaces;
    catchAndLog("getSpaces", false, [&] {
        CDBSpaceModelAPI* api = getDBSpaceModelAPI();
        api->getSpaces(spaces.m_Spaces);
        QList<CSpaceEntry*> missing;
        for (CSpaceEntry* space : qAsConst(spaces.m_Spaces)) {
            const QString root = space->getSpaceRoot();
            const quint32 id = space->getEntrySpaceID();
            if (!QFileInfo::exists(root) || !checkCookie(root, space->getGlobalID())) {
                KL_DEBUG << "checkCookie";
                missing.append(space);
                continue;
            }
            if (space->getSpaceError() == eErrorRootPathLost) {
                api->setSpaceError(id, eNoError);
                api->setTransferEnabled(id, true);
            }
            if (space->getSpaceStatus() & 32)
                api->setSpaceStatus(id, 0);
            if (space->getSpaceStatus() == 8)
                api->setSpaceStatus(id, 0);
            if (space->getSpaceError() == eErrorLogin) {
                api->setSpaceError(id, eNoError);
                api->deleteAllSpaceMetaEntriesByType(QStringLiteral("SPACE_ERROR_LOGIN"));
            }
            if (space->getSpaceError() == eErrorRootPathInvalid)
                api->setSpaceError(id, eNoError);
            if (space->getURL().startsWith(QLatin1String("dav")) && space->getDeleted()) {
                api->setSpaceDeleted(id, 0);
                api->setSpaceStatus(id, 0);
            }
        }

        // A folder whose path was cut off at its start (a moved portable
        // installation) is looked for below the program folder.
        const QString programFolder = CGlobalData::instance()->getApplicationPath();
        for (int i = missing.size() - 1; i >= 0; --i) {
            CSpaceEntry* space = missing.at(i);
            const QString candidate = programFolder + space->getSpaceRoot().mid(1);
            if (QFileInfo::exists(candidate) && checkCookie(candidate, space->getGlobalID())) {
                CUpgradeSchemaChecks(*api).setSpaceRootPath(space->getEntrySpaceID(), candidate);
                missing.removeAt(i);
            }
        }
        KL_DEBUG << missing.size();

        if (missing.isEmpty() || !CIniFileSettings::instance()->getStartGUI())
            return true;
        TMissingSpacesDialog dialog;
        {
            QMutexLocker lock(&s_DialogMutex);
            dialog = s_MissingSpacesDialog;
        }
        if (interactive && dialog) {
            dialog(missing);
        } else {
            if (interactive) {
                KL_WARNING << "no dialog for missing space folders: marking them as lost";
            }
            markSpaceFolderLost(missing);
        }
        return true;
    });
}
