#include "KL2DataModules/CSpaceController.h"

#include <QSet>
#include <QStringList>

#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CRightMap.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CSpaceEntry.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The right to change files: without it a space is only read.
constexpr quint32 kChangeFiles = 1024;

CExternalSpaceController::TSpaceData spaceData(const CSpaceEntry& space, quint32 rights)
{
    CExternalSpaceController::TSpaceData data;
    data.globalID = space.getGlobalID();
    data.spaceName = space.getLocalName();
    data.spaceKey = space.getSpaceKey().toLatin1();
    data.downloadContent = space.getDownloadContent();
    data.syncState = space.getSyncStatus();
    data.spaceError = space.getSpaceError();
    data.rootPath = space.getSpaceRoot();
    data.depotType = int(space.getDepotType());
    data.globalDepotID = space.getDepotGlobalID();
    data.spaceURL = space.getDepotURL();
    data.rights = rights;
    data.deleted = space.getDeleted() != 0;
    data.disabled = space.getSyncStatus() != 0;
    data.transferEnabled = space.getTransferEnabled() != 0;
    data.spaceStatus = int(space.getSpaceStatus());
    data.restoreID = space.getRestoreID();
    data.versionCount = space.getVersionCount();
    return data;
}

QString rightsText(quint32 rights)
{
    QStringList bits;
    for (int bit = 0; bit < 32; ++bit) {
        if (rights & (1u << bit))
            bits.append(QStringLiteral("0x%1").arg(1u << bit, 0, 16));
    }
    return QStringLiteral("QFlags(%1)").arg(bits.join(QLatin1Char('|')));
}
} // namespace

CSpaceController::CSpaceController(const QString& databaseName)
    : QObject(nullptr)
    , m_DatabaseName(databaseName)
{
}

CSpaceController::~CSpaceController() = default;

CDBSpaceModelAPI* CSpaceController::database()
{
    if (!m_Database)
        m_Database = std::make_unique<CDBSpaceModelAPI>(QStringLiteral("SpaceModel"), m_DatabaseName);
    return m_Database.get();
}

void CSpaceController::logSpace(const CSpaceEntry& space) const
{
    KL_DEBUG << "SpaceID: " << space.getEntrySpaceID();
    KL_DEBUG << "Depot-Type: " << space.getDepotType();
    KL_DEBUG << "URL: " << quoted(space.getURL());
    KL_DEBUG << "Space-Error: " << space.getSpaceError();
    KL_DEBUG << "Space-Status: " << space.getSpaceStatus();
    KL_DEBUG << "Deleted: " << space.getDeleted();
    KL_DEBUG << "RestoreID: " << space.getRestoreID();
    KL_DEBUG << "Download-Content: " << space.getDownloadContent();
    KL_DEBUG << "User-Rights: " << qPrintable(rightsText(quint32(space.getUserRights())));
    KL_DEBUG << "Space-Name: " << quoted(space.getLocalName());
    KL_DEBUG << "Version-Count: " << space.getVersionCount();
    KL_DEBUG << "Transfer-Enabled: " << space.getTransferEnabled();
    KL_DEBUG << "Sync-Status: " << space.getSyncStatus();
    KL_DEBUG << "Owner: " << space.getSpaceOwner() << quoted(space.getOwnerName());
}

int CSpaceController::onInitModel()
{
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    QList<CSpaceEntry*> records;
    QSet<quint32> loaded;
    int result = 0;
    catchAndLog("getSpaces", [&] {
        // The spaces the local user is a member of, with the user's rights.
        result = database()->getSpaces(records);
        for (CSpaceEntry* space : qAsConst(records)) {
            const quint32 spaceID = space->getEntrySpaceID();
            const quint32 rights = quint32(space->getUserRights());
            if (!(rights & kChangeFiles))
                emit doSetReadOnlySpace(spaceID);
            database()->setSpaceStatus(spaceID, 0);
            space->setSpaceStatus(0);
            spaces->setSpace(spaceID, spaceData(*space, rights));
            loaded.insert(spaceID);
            logSpace(*space);
        }
        // Spaces without a member row of the local user are known without
        // rights, so they count as read-only to the modules.
        const int first = records.size();
        result = database()->getSpacesWithoutUserInfo(records);
        for (int i = first; i < records.size(); ++i) {
            const CSpaceEntry* space = records.at(i);
            if (loaded.contains(space->getEntrySpaceID()))
                continue;
            spaces->setSpace(space->getEntrySpaceID(), spaceData(*space, 0));
            loaded.insert(space->getEntrySpaceID());
            logSpace(*space);
        }
    });
    qDeleteAll(records);
    // A space deleted from the database since the last load is forgotten.
    const QList<quint32> known = spaces->getAllSpaceIDs();
    for (quint32 spaceID : known) {
        if (!loaded.contains(spaceID))
            spaces->removeSpace(spaceID);
    }
    KL_DEBUG << result;
    return result;
}
