// The upgrade steps of CRevisionUpdates, each named after the revision it
// brings the data folder to.
#include "app/CRevisionUpdates.h"

#include <QSqlQuery>
#include <QStringList>
#include <utility>

#include "IniFile/CGlobalData.h"
#include "IniFile/CSpaceCookie.h"
#include "IniFile/CSpaceCookieFile.h"
#include "app/CDataBase.h"
#include "app/CUpgradeSchemaChecks.h"
#include "threading/exceptions/exceptionFrame.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CSpaceEntry.h"
#include "system/CFSVolumeInformation.h"
#include "system/CFolderDecoration.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "app/CSpaceList.h"

namespace
{
// Owns the space records of one read.
const QString kClauseSeparator = QStringLiteral(" , ");

struct TFileIndex
{
    const char* m_Name;
    const char* m_Columns;
};

const TFileIndex kFileIndexes[] = {
    {"IndFileSpaceIDPathNameFlags", "(SpaceID, Path(40), Name(20), Flags)"},
    {"IndFileSpaceIDPathFlags", "(SpaceID, Path(40), Flags)"},
    {"IndFileSpaceIDCreatedPathNameFlags", "(SpaceID, Created, Name(20), Path(40), Flags)"},
    {"IndFilePathName", "(Path(40), Name(20))"},
};

// Names and paths keep the schema's own character set and collation: every
// Unicode name, case-insensitive, exact in accents and trailing spaces.
const QString kNameColumnType =
    QStringLiteral("TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_nopad_as_ci NOT NULL");

// The right of a member to change files.
const qint32 kRightFileChange = 1024;

// A schema statement that fails throws or answers false, depending on where
// the server refused it; either way the step fails with its own log line.
template <class TStatement>
bool statementRan(const char* operation, TStatement&& statement)
{
    return catchAndLog(operation, false, std::forward<TStatement>(statement));
}

QString cookieFilePath(const QString& spaceRoot)
{
    QString folder = spaceRoot;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + CGlobalData::getSpaceMetaFolderName() + CGlobalData::getSpaceCookieFileName();
}
} // namespace

bool CRevisionUpdates::startDataBaseForStep(bool& dataBaseRunning)
{
    if (!dataBaseRunning)
        dataBaseRunning = CDataBase::instance()->startUp();
    if (!dataBaseRunning) {
        KL_CRITICAL << "Database not started";
    }
    return dataBaseRunning;
}

void CRevisionUpdates::readSpacesOfOldRevision(QList<CSpaceEntry*>& spaces)
{
    CDBConnection& connection = getDBSpaceModelAPI()->getConnection();
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    if (!query.prepare(QStringLiteral("SELECT s.ID , s.SpaceRoot , s.GlobalID , u.UserType FROM tbl_space s , "
                                      "tbl_file f , tbl_user u WHERE s.ID = f.SpaceID AND f.Path = '' AND "
                                      "f.Name = '/' AND u.ID = s.LocalUser ORDER BY s.Priority ASC , s.ID DESC"))) {
        connection.checkLastError(query);
        return;
    }
    if (!connection.executeQuery(query))
        return;
    while (query.next()) {
        CSpaceEntry* space = new CSpaceEntry();
        space->setEntrySpaceID(query.value(0).toUInt());
        space->setSpaceRoot(query.value(1).toString());
        space->setGlobalID(query.value(2).toString());
        space->setUserRights(static_cast<CRightMap::ERightFlags>(query.value(3).toUInt()));
        spaces.append(space);
    }
}

bool CRevisionUpdates::updateSpaceCookies(const QList<CSpaceEntry*>& spaces, bool onlyVersion10)
{
    for (const CSpaceEntry* space : spaces) {
        const QString root = space->getSpaceRoot();
        const QString path = cookieFilePath(root);
        KL_DEBUG << "searching for cookie file" << quoted(path);
        CSpaceCookieFile file(path);
        quint32 key = 0;
        CSpaceCookie cookie;
        if (!file.loadFile() || !file.findCookieByGlobalSpaceID(space->getGlobalID(), key) ||
            !file.getCookie(key, cookie))
            return false;
        if (onlyVersion10 && !(cookie.getMajorVersion() == 1 && cookie.getMinorVersion() == 0))
            continue;
        QString volumeName;
        QString fileSystemName;
        quint64 serialNumber = 0;
        quint32 maxComponentLength = 0;
        quint32 flags = 0;
        if (!CFSVolumeInformation::getVolumeInformationByPath(root, volumeName, fileSystemName, serialNumber,
                                                               maxComponentLength, flags))
            return false;
        cookie.setMajorVersion(2);
        int driveType = 0;
        if (!CFSVolumeInformation::getDriveTypeByPath(root, driveType))
            return false;
        if (driveType == CFSVolumeInformation::eDriveRemovable)
            cookie.setDriveType(CSpaceCookie::eRemovable);
        else if (driveType == CFSVolumeInformation::eDriveFixed)
            cookie.setDriveType(CSpaceCookie::eFixed);
        KL_DEBUG << "updating space-cookie " << quoted(root);
        cookie.setSerialNumber(serialNumber);
        // A cookie left unwritten would make the folder count as lost later.
        if (!file.replaceCookie(key, cookie) || !file.saveFile())
            return false;
    }
    return true;
}

bool CRevisionUpdates::updateTo22071(bool& dataBaseRunning)
{
    if (!startDataBaseForStep(dataBaseRunning))
        return false;
    return catchAndLog("updateTo22071", false, [this] {
        CDBSpaceModelAPI* api = getDBSpaceModelAPI();
        CUpgradeSchemaChecks checks(*api);
        const QString fileTable = QStringLiteral("tbl_file");

        QStringList clauses;
        for (const TFileIndex& index : kFileIndexes) {
            if (checks.indexExists(fileTable, QLatin1String(index.m_Name)))
                clauses << QStringLiteral("DROP INDEX ") + QLatin1String(index.m_Name);
        }
        if (!clauses.isEmpty() &&
            !statementRan("alterTable", [&] { return api->alterTable(fileTable, clauses.join(kClauseSeparator)); })) {
            KL_CRITICAL << "failed to alter table";
            return false;
        }

        clauses.clear();
        for (const QString& column : {QStringLiteral("Path"), QStringLiteral("Name")}) {
            if (checks.columnExists(fileTable, column))
                clauses << QStringLiteral("CHANGE COLUMN %1 %1 %2").arg(column, kNameColumnType);
        }
        if (!clauses.isEmpty() &&
            !statementRan("alterTable", [&] { return api->alterTable(fileTable, clauses.join(kClauseSeparator)); })) {
            KL_CRITICAL << "failed to alter table";
            return false;
        }

        if (!statementRan("updateTableWithCondition", [&] {
                return checks.updateTableWithCondition(fileTable, QStringLiteral("CurrentVersionInFSID"),
                                                       QStringLiteral("4294967295"), QStringLiteral("Flags IN(1,5)"));
            })) {
            KL_CRITICAL << "failed to update tbl_file CurrentVersionInFSID";
            return false;
        }

        clauses.clear();
        for (const TFileIndex& index : kFileIndexes) {
            if (!checks.indexExists(fileTable, QLatin1String(index.m_Name)))
                clauses << QStringLiteral("ADD INDEX %1 %2").arg(QLatin1String(index.m_Name), QLatin1String(index.m_Columns));
        }
        if (!clauses.isEmpty() &&
            !statementRan("alterTable", [&] { return api->alterTable(fileTable, clauses.join(kClauseSeparator)); })) {
            KL_CRITICAL << "failed to alter table";
            return false;
        }

        if (!checks.columnExists(QStringLiteral("tbl_version"), QStringLiteral("ArchiveFingerprint")) &&
            !statementRan("alterTable", [&] {
                return api->alterTable(QStringLiteral("tbl_version"),
                                       QStringLiteral("ADD COLUMN ArchiveFingerprint VARBINARY(32)") +
                                           QLatin1Char('\t') + QStringLiteral("NULL AFTER Fingerprint"));
            })) {
            KL_CRITICAL << "failed to alter table";
            return false;
        }

        const bool eventsDeleted = catchAndLog("deleteEventsInByState", false, [&] {
            CSpaceList spaces;
            readSpacesOfOldRevision(spaces.m_Spaces);
            for (const CSpaceEntry* space : qAsConst(spaces.m_Spaces)) {
                if (!api->deleteEventsInByState(space->getEntrySpaceID(), 6)) {
                    KL_CRITICAL << "failed to delete delayed events for space:" << space->getEntrySpaceID()
                                << quoted(space->getSpaceRoot());
                }
                if (!api->deleteEventsInByState(space->getEntrySpaceID(), 7)) {
                    KL_CRITICAL << "failed to delete skipped events for space:" << space->getEntrySpaceID()
                                << quoted(space->getSpaceRoot());
                }
            }
            return true;
        });
        if (!eventsDeleted)
            return false;

        CSpaceList spaces;
        if (!catchAndLog("getSpaces", false, [&] {
                readSpacesOfOldRevision(spaces.m_Spaces);
                return true;
            }))
            return false;
        if (!updateSpaceCookies(spaces.m_Spaces, true)) {
            KL_CRITICAL << "Could not update space-cookie!";
            return false;
        }
        return true;
    });
}

bool CRevisionUpdates::updateTo22099(bool& dataBaseRunning)
{
    if (!startDataBaseForStep(dataBaseRunning))
        return false;
    return catchAndLog("updateTo22099", false, [this] {
        CSpaceList spaces;
        if (!catchAndLog("getspaces", false, [&] {
                readSpacesOfOldRevision(spaces.m_Spaces);
                return true;
            }))
            return false;
        if (!updateSpaceCookies(spaces.m_Spaces, false)) {
            KL_CRITICAL << "Could not update space-cookie!";
            return false;
        }
        return true;
    });
}

bool CRevisionUpdates::updateTo23001(bool& dataBaseRunning)
{
    if (!startDataBaseForStep(dataBaseRunning))
        return false;
    return catchAndLog("updateTo23001", false, [this] {
        CDBSpaceModelAPI* api = getDBSpaceModelAPI();
        CUpgradeSchemaChecks checks(*api);
        if (!checks.columnExists(QStringLiteral("tbl_space"), QStringLiteral("RestoreID")) &&
            !statementRan("alterTableAddColumnAfterColumn", [&] {
                return api->alterTableAddColumnAfterColumn(QStringLiteral("tbl_space"), QStringLiteral("RestoreID"),
                                                           QStringLiteral("BIGINT UNSIGNED NOT NULL DEFAULT 1"),
                                                           QStringLiteral("DepotType"));
            })) {
            KL_CRITICAL << "failed to alter table, add column tbl_space 'RestoreID'";
            return false;
        }
        if (checks.defaultExists(QStringLiteral("tbl_transferin"), QStringLiteral("Status")) &&
            !statementRan("alterTableAlterColumn", [&] {
                return api->alterTableAlterColumn(QStringLiteral("tbl_transferin"), QStringLiteral("Status"),
                                                  QStringLiteral("DROP DEFAULT"));
            })) {
            KL_CRITICAL << "failed to alter table, alterTable space AlterColumn status drop default";
            return false;
        }

        // Spaces that cannot be read only go without their decorations.
        CSpaceList spaces;
        if (!catchAndLog("getSpaces", false, [&] {
                api->getSpaces(spaces.m_Spaces);
                return true;
            })) {
            KL_CRITICAL << "getSpaces failed";
            qDeleteAll(spaces.m_Spaces);
            spaces.m_Spaces.clear();
        }
        CFolderDecoration decoration;
        for (const CSpaceEntry* space : qAsConst(spaces.m_Spaces)) {
            const QString root = space->getSpaceRoot();
            if (!decoration.resetDecoration(root)) {
                KL_CRITICAL << "failed to reset space decoration " << quoted(root);
            }
            const int kind = (space->getUserRights() & kRightFileChange) ? 1 : 2;
            if (!decoration.setDecoration(root, kind)) {
                KL_CRITICAL << "failed to decorate space" << quoted(root);
            }
        }
        return true;
    });
}

bool CRevisionUpdates::updateTo23108(bool& dataBaseRunning)
{
    return catchAndLog("updateTo23008", false, [&] { return startDataBaseForStep(dataBaseRunning); });
}
