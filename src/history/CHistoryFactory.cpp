#include "history/CHistoryFactory.h"

#include <QCoreApplication>
#include <QMap>

#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CHistoryItem.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBHistoryAPI.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBVersionEntry.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const int s_Raw = CHistoryItem::s_RawRole;

const quint32 s_SpaceErrorType = 54;
const quint32 s_SyncErrorType = 57;

// One name per space for the life of the process: a renamed space keeps the
// name its first item was recorded under. Used from one thread only.
QMap<quint32, QString>& spaceNames()
{
    static QMap<quint32, QString> names;
    return names;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("CHistoryFactory", text);
}

QString fileNameOf(AEvent* event)
{
    return event->getFileInfo() ? event->getFileInfo()->getFileName() : QString();
}

QString filePathOf(AEvent* event)
{
    return event->getFileInfo() ? event->getFileInfo()->getFilePath() : QString();
}

// Fills the template only when the event carries file information. All values
// go in with one call: a name holding "%3" must stay as it is, not be read as
// the place of the next value.
QString fileText(AEvent* event, const char* text, const QStringList& values)
{
    const QString result = tr(text);
    if (!event->getFileInfo())
        return result;
    switch (values.size()) {
    case 1:
        return result.arg(values.at(0));
    case 2:
        return result.arg(values.at(0), values.at(1));
    case 3:
        return result.arg(values.at(0), values.at(1), values.at(2));
    default:
        KL_THROW_ASSERT_MSG(false, "history template with an unexpected number of values");
    }
    return result;
}

void addPair(CHistoryItem& item, const QString& name, const QString& value)
{
    item.addMetaItem(CHistoryMetaItem(name, value));
}

QByteArray latin1(const QString& text)
{
    return text.toLatin1();
}
} // namespace

bool CHistoryFactory::kindOfClass(quint8 classCode, quint32& type, quint32& flags)
{
    struct TKind
    {
        quint8 code;
        quint32 type;
        quint32 flags;
    };
    static const TKind kinds[] = {
        {2, 45, 8},  {4, 49, 8},  {5, 50, 8},  {6, 48, 8},  {7, 47, 8},  {8, 71, 8},  {9, 72, 8},
        {10, 75, 8}, {11, 74, 8}, {12, 73, 8}, {13, 97, 8}, {14, 100, 8}, {15, 99, 8}, {17, 98, 8},
        {18, 96, 8}, {19, 95, 8}, {20, 43, 0}, {21, 42, 8}, {22, 51, 8},  {23, 44, 0}, {24, 41, 8},
        {25, 52, 8}, {26, 53, 8}, {27, 54, 8}, {59, 0, 8},  {60, 1, 8},   {61, 55, 8}, {68, 56, 8},
        {69, 69, 8}, {71, 57, 8}};
    for (const TKind& kind : kinds) {
        if (kind.code == classCode) {
            type = kind.type;
            flags = kind.flags;
            return true;
        }
    }
    return false;
}

CHistoryFactory::CHistoryFactory()
    : QObject(nullptr)
{
}

CHistoryFactory::~CHistoryFactory()
{
    delete m_Database;
}

void CHistoryFactory::addActiveSpace(quint32 spaceID)
{
    m_ActiveSpaces.append(spaceID);
}

void CHistoryFactory::endDataBase()
{
    m_Ended = true;
    catchAndLog("cleanUp Database", [this]() {
        CDBHistoryAPI* database = m_Database;
        m_Database = nullptr;
        delete database;
    });
}

CDBHistoryAPI* CHistoryFactory::getDatabase()
{
    if (!m_Database)
        m_Database = new CDBHistoryAPI(QStringLiteral("historyFactory"), QString());
    return m_Database;
}

bool CHistoryFactory::passesSpaceFilter(AEvent* event) const
{
    if (m_ActiveSpaces.contains(event->getSpaceID()))
        return true;
    const quint8 code = event->getClassType();
    if (code == 59)
        return true;
    // The parser error of a space that never became active must still be told.
    const auto* spaceError = dynamic_cast<const CEventSpaceErrorSpace*>(event);
    return code == 27 && spaceError && spaceError->getErrorArea() == QLatin1String("KL2_INTERNAL") &&
           spaceError->getErrorCode() == QLatin1String("SPACE_ERROR_PARSER");
}

int CHistoryFactory::eventToDatabase(AEvent* event, CHistoryItem& item)
{
    if (!event) {
        KL_CRITICAL << "No Event!";
        return -1;
    }
    if (m_Ended)
        return -1;
    if (!passesSpaceFilter(event))
        return 0;
    return catchAndLog(CFailureLog("eventToDatabase").describedBelow().withUnmarkedUnknown(), 0,
                       [&] { return store(event, item); });
}

int CHistoryFactory::store(AEvent* event, CHistoryItem& item)
{
    const quint8 code = event->getClassType();
    quint32 type = 0;
    quint32 flags = 0;
    const bool recorded = kindOfClass(code, type, flags);
    item.setValue(event->getSpaceID(), s_Raw, CHistoryItem::eSpaceID);
    item.setValue(event->getCreatorDeviceId(), s_Raw, CHistoryItem::eCreatorID);
    item.setValue(event->getEventTimeStamp(), s_Raw, CHistoryItem::eCreationTime);
    item.setValue(flags == 0 && recorded ? 0u : 8u, s_Raw, CHistoryItem::eFlags);
    item.setValue(type, s_Raw, CHistoryItem::eType);

    if (code == 3) {
        KL_CRITICAL << "File modified Event!!";
        return -1;
    }
    if (!recorded) {
        KL_CRITICAL << "unknown eventtype!";
        return -1;
    }
    TWork work;
    if (!lookUp(event, item, work))
        return 0;

    const quint32 spaceID = event->getSpaceID();
    QString spaceName;
    if (spaceNames().contains(spaceID)) {
        spaceName = spaceNames().value(spaceID);
    } else {
        if (!CExternalSpaceController::instance()->getSpaceNameForSpace(spaceID, spaceName)) {
            KL_CRITICAL << "getSpaceNameForSpace failed!";
            return 0;
        }
        spaceNames().insert(spaceID, spaceName);
    }

    QString userName;
    const QByteArray creator = latin1(item.data(CHistoryItem::eCreatorID, s_Raw).toString());
    bool userFound = true;
    const bool ran = catchAndLog("getUserNameByGlobalDeviceID", [&]() {
        userFound = getDatabase()->getUserNameByGlobalDeviceID(spaceID, creator, userName);
    });
    if (!ran) {
        userName.clear();
    } else if (!userFound) {
        KL_CRITICAL << "getUserNameByGlobalDeviceID failed!";
        return 0;
    }

    item.setValue(spaceName, s_Raw, CHistoryItem::eSpaceName);
    item.setValue(QString::fromLatin1(work.globalVersionID), s_Raw, CHistoryItem::eGlobalVersionID);
    item.setValue(work.fileID, s_Raw, CHistoryItem::eFileID);
    item.setValue(work.versionID, s_Raw, CHistoryItem::eVersionID);
    item.setValue(userName, s_Raw, CHistoryItem::eUserName);

    if (!completeText(event, item, work))
        return 0;
    return getDatabase()->historyItemToDatabase(item) ? 1 : 0;
}

// ---- look-ups of step 5 ------------------------------------------------------------------------------

bool CHistoryFactory::lookUpFile(quint32 spaceID, const QByteArray& globalFileID, TWork& work)
{
    work.globalFileID = globalFileID;
    if (getDatabase()->getIDsByGlobalFileID(spaceID, globalFileID, work.versionID, work.fileID,
                                            work.globalVersionID))
        return true;
    KL_CRITICAL << "getIDsByGlobalFileID failed! globalFileID: " << quoted(QString::fromLatin1(globalFileID));
    return false;
}

bool CHistoryFactory::lookUpFolder(quint32 spaceID, const QByteArray& globalFileID, TWork& work)
{
    work.globalFileID = globalFileID;
    bool isFolder = false;
    bool isTrashed = false;
    if (getDatabase()->globalFileIDExists(spaceID, globalFileID, work.fileID, isFolder, isTrashed, false))
        return true;
    KL_CRITICAL << "globalFileIDExists failed! globalFileID: " << quoted(QString::fromLatin1(globalFileID));
    return false;
}

bool CHistoryFactory::lookUpVersion(quint32 spaceID, const QByteArray& globalVersionID, TWork& work)
{
    work.globalVersionID = globalVersionID;
    if (getDatabase()->getIDsByGlobalVersionID(spaceID, globalVersionID, work.fileID, work.versionID,
                                               work.globalFileID))
        return true;
    KL_CRITICAL << "getIDsByGlobalVersionID failed! globalVersionID: "
                << quoted(QString::fromLatin1(globalVersionID));
    return false;
}

bool CHistoryFactory::lookUp(AEvent* event, CHistoryItem& item, TWork& work)
{
    const quint32 spaceID = event->getSpaceID();
    const quint8 code = event->getClassType();
    const auto* fileEvent = dynamic_cast<CEventsFile*>(event);
    const QByteArray eventFileID = fileEvent ? latin1(fileEvent->getFileId()) : QByteArray();
    switch (code) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 23:
        return lookUpFile(spaceID, eventFileID, work);
    case 26: {
        const auto* ignored = dynamic_cast<CEventVersionConflictIgnored*>(event);
        return lookUpFile(spaceID, ignored ? latin1(ignored->getFileGlobalID()) : QByteArray(), work);
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return lookUpFolder(spaceID, eventFileID, work);
    case 20:
    case 21:
    case 24:
    case 25:
        return lookUpVersion(spaceID, eventFileID, work);
    case 59:
    case 60: {
        const auto* finished = dynamic_cast<CEventDownloadFinished*>(event);
        if (!lookUpVersion(spaceID, finished ? latin1(finished->getVersionId()) : QByteArray(), work))
            return false;
        if (code == 60)
            return true;
        // The history names whoever made the version, not whoever fetched it.
        CDBVersionEntry version;
        if (!getDatabase()->getVersionEntryByGlobalID(spaceID, work.globalVersionID, version)) {
            KL_CRITICAL << "getVersionEntryByGlobalID failed! globalVersionID: "
                        << quoted(QString::fromLatin1(work.globalVersionID))
                        << " globalFileID: " << quoted(QString::fromLatin1(work.globalFileID));
            return false;
        }
        item.setValue(version.m_CreatorID.toString(), s_Raw, CHistoryItem::eCreatorID);
        return true;
    }
    case 61:
        item.setValue(0u, s_Raw, CHistoryItem::eSpaceID);
        return true;
    case 68: {
        const auto* blob = dynamic_cast<CEventBlobError*>(event);
        const QByteArray blobID = blob ? latin1(blob->getBlobGlobalID()) : QByteArray();
        if (!blobID.isEmpty())
            return lookUpVersion(spaceID, blobID, work);
        work.versionID = blob ? blob->getVersionLocalID() : 0;
        CDBVersionEntry version;
        if (!getDatabase()->getVersionEntryByLocalID(spaceID, work.versionID, version)) {
            KL_CRITICAL << "getVersionEntryByLocalID failed! localVersionID: " << work.versionID;
            return false;
        }
        work.globalVersionID = version.m_GlobalID.toByteArray();
        return true;
    }
    default:
        return true;
    }
}

// ---- texts, pairs and checks of step 9 ----------------------------------------------------------------

bool CHistoryFactory::storedName(quint32 spaceID, const QByteArray& globalFileID, QString& name)
{
    CDBFileEntryInfo file;
    if (!getDatabase()->getFileEntryByGlobalID(spaceID, globalFileID, file)) {
        KL_CRITICAL << "getFileEntryByGlobalID failed! globalFileID: " << quoted(QString::fromLatin1(globalFileID));
        return false;
    }
    name = file.m_Name.toString();
    return true;
}

bool CHistoryFactory::fallbackName(quint32 spaceID, const QByteArray& globalFileID, QString& name)
{
    bool found = true;
    const bool ran = catchAndLog("getFileEntryByGlobalID", [&]() { found = storedName(spaceID, globalFileID, name); });
    if (!ran) {
        name.clear();
        return true;
    }
    return found;
}

bool CHistoryFactory::completeText(AEvent* event, CHistoryItem& item, const TWork& work)
{
    const quint32 spaceID = event->getSpaceID();
    const quint8 code = event->getClassType();
    const QString fileName = fileNameOf(event);
    const QString filePath = filePathOf(event);
    const auto* fileEvent = dynamic_cast<CEventsFile*>(event);
    const QByteArray eventFileID = fileEvent ? latin1(fileEvent->getFileId()) : QByteArray();
    const auto* userEvent = dynamic_cast<CEventsUser*>(event);
    const QString userName = userEvent ? userEvent->getUserName() : QString();
    QString text;
    QString name;

    switch (code) {
    case 2:
    case 9:
        text = fileText(event, "%2 deleted.", {fileName});
        break;
    case 4:
    case 10: {
        const QString newName = code == 4 ? dynamic_cast<CEventFileRenamed*>(event)->getNewFileName()
                                          : dynamic_cast<CEventFolderRenamed*>(event)->getNewFileName();
        text = fileText(event, "%2 renamed to %3.", {fileName, newName});
        addPair(item, QStringLiteral("newName"), newName);
        break;
    }
    case 5: {
        const auto* undeleted = dynamic_cast<CEventFileUndeleted*>(event);
        text = fileText(event, "%2 undeleted to %3%4.", {fileName, undeleted->getNewPath(), undeleted->getNewName()});
        name = undeleted->getNewName();
        if (name.isEmpty() && !fallbackName(spaceID, eventFileID, name))
            return false;
        addPair(item, QStringLiteral("newPath"), undeleted->getNewPath());
        addPair(item, QStringLiteral("newName"), name);
        break;
    }
    case 6:
    case 11: {
        const QString newPath = code == 6 ? dynamic_cast<CEventFileMoved*>(event)->getNewPath()
                                          : dynamic_cast<CEventFolderMoved*>(event)->getNewPath();
        text = fileText(event, "%2 moved to %3.", {fileName, newPath});
        addPair(item, QStringLiteral("newPath"), newPath);
        break;
    }
    case 7:
    case 12: {
        QString newPath;
        QString newName;
        if (code == 7) {
            const auto* moved = dynamic_cast<CEventFileMovedAndRenamed*>(event);
            newPath = moved->getNewPath();
            newName = moved->getNewName();
        } else {
            const auto* moved = dynamic_cast<CEventFolderMovedAndRenamed*>(event);
            newPath = moved->getNewPath();
            newName = moved->getNewName();
        }
        text = fileText(event, "%2 moved to %3 and renamed to %4.", {fileName, newPath, newName});
        addPair(item, QStringLiteral("newName"), newName);
        addPair(item, QStringLiteral("newPath"), newPath);
        break;
    }
    case 8:
        text = fileText(event, "%2 created.", {fileName});
        addPair(item, QStringLiteral("newName"), filePath + fileName);
        break;
    case 13:
        text = tr("%1 joined.").arg(userName);
        break;
    case 14: {
        const auto* invite = dynamic_cast<CEventUserInvite*>(event);
        const QString invited =
            invite->getToInviteUserName().isEmpty() ? invite->getToInviteEMail() : invite->getToInviteUserName();
        text = tr("%1 invited.").arg(invited);
        break;
    }
    case 15:
        text = tr("%1 leaves.").arg(userName);
        break;
    case 17:
        text = tr("%1 kicked.").arg(dynamic_cast<CEventUserKicked*>(event)->getToKickUserName());
        break;
    case 18:
        text = tr("%1 : Rights changed.").arg(userName);
        break;
    case 19:
        text = tr("%1 : Data changed.").arg(userName);
        break;
    case 21:
        text = fileText(event, "%2 : Version deleted.", {fileName});
        break;
    case 22:
        text = fileText(event, "%2 deleted finally.", {fileName});
        break;
    case 24: {
        if (!storedName(spaceID, work.globalFileID, name))
            return false;
        const auto* meta = dynamic_cast<CEventVersionNewMeta*>(event);
        if (meta->getName() == QLatin1String("Comment"))
            text = tr("%2\nNew Comment:\n%3").arg(name, meta->getValue());
        else
            text = tr("%2 : Version Meta created.").arg(name);
        break;
    }
    case 25:
        if (!storedName(spaceID, work.globalFileID, name))
            return false;
        text = tr("%2 : New version created resolving conflict.").arg(name);
        break;
    case 26:
        if (!storedName(spaceID, work.globalFileID, name))
            return false;
        text = tr("%2 : Version conflict ignored.").arg(name);
        break;
    case 27:
        return spaceErrorText(event, item);
    case 59:
    case 60:
        if (!storedName(spaceID, work.globalFileID, name))
            return false;
        text = tr("%2").arg(name);
        break;
    case 61: {
        const auto* deleted = dynamic_cast<CEventSpaceDeleteSpace*>(event);
        text = deleted->getMessage();
        item.setValue(QStringLiteral("-"), s_Raw, CHistoryItem::eCreatorID);
        item.setValue(deleted->getUserName(), s_Raw, CHistoryItem::eUserName);
        break;
    }
    case 68:
        text = fileText(event, "File Error: %1 %2",
                        {fileName, dynamic_cast<CEventsError*>(event)->getErrorText()});
        item.setValue(QStringLiteral("-"), s_Raw, CHistoryItem::eCreatorID);
        item.setValue(QStringLiteral("-"), s_Raw, CHistoryItem::eUserName);
        break;
    case 69:
        text = fileText(event, "%2 recovered to %3%4.", {fileName, filePath, fileName});
        name = fileName;
        if (name.isEmpty() && !fallbackName(spaceID, eventFileID, name))
            return false;
        addPair(item, QStringLiteral("newPath"), filePath);
        addPair(item, QStringLiteral("newName"), name);
        break;
    case 71:
        text = tr("Synchronization Error: %1").arg(dynamic_cast<CEventsError*>(event)->getErrorText());
        item.setValue(text, 0, 1);
        // One item per space and text.
        return !getDatabase()->historyMetaExists(spaceID, s_SyncErrorType, QStringLiteral("MsgTxt"), text);
    default:
        // Versions created and first files: items without text.
        return true;
    }
    item.setValue(text, 0, 1);
    return true;
}

// A space's state is recorded once when raised and once when cleared; a
// file-system error once per space, type, name and value. The space's meta
// rows are the markers, written on their own, outside the item's transaction.
bool CHistoryFactory::spaceErrorText(AEvent* event, CHistoryItem& item)
{
    const auto* error = dynamic_cast<CEventSpaceErrorSpace*>(event);
    const quint32 spaceID = event->getSpaceID();
    CDBSpaceMetaEntry marker;
    marker.m_ID = 0u;
    marker.m_SpaceID = spaceID;
    marker.m_Name = error->getErrorCode();
    marker.m_Type = error->getErrorArea();
    marker.m_Value = error->getErrorParameter();
    item.setValue(QStringLiteral("-"), s_Raw, CHistoryItem::eCreatorID);
    item.setValue(QStringLiteral("-"), s_Raw, CHistoryItem::eUserName);
    CDBHistoryAPI* database = getDatabase();

    if (error->getErrorArea() == QLatin1String("KL2_ERROR_FS")) {
        const QString text = tr("File Error: %1").arg(error->getMessage());
        item.setValue(text, 0, 1);
        addPair(item, error->getErrorArea(), error->getErrorCode());
        if (database->spaceMetaEntryValueExists(marker))
            return false;
        database->insertSpaceMetaEntry(marker);
        return !database->fsErrorMsgExistsInHistory(spaceID, s_SpaceErrorType, error->getErrorArea(),
                                                    error->getErrorCode(), QStringLiteral("MsgTxt"), text);
    }

    bool isNumber = false;
    const int state = error->getErrorParameter().toInt(&isNumber);
    const QString text =
        isNumber && state != 0 ? error->getMessage() : tr("Space Error: %1").arg(error->getMessage());
    item.setValue(text, 0, 1);
    const bool marked = database->existsSpaceMetaEntry(marker);
    if (error->getErrorParameter() == QLatin1String("1")) {
        if (!marked)
            return false;
        database->deleteSpaceMetaEntryByName(marker);
        return true;
    }
    if (marked)
        return false;
    database->insertSpaceMetaEntry(marker);
    return true;
}
