#include "app/CGenerateEvent.h"

#include <QDateTime>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBConnection.h"
#include "fsapi/CPathOperations.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// Global ids are stored as bytes; the events carry the text up to the first
// zero byte.
QString idText(const QByteArray& id)
{
    return QString::fromLatin1(id.constData());
}

// How an action's failure is logged: the headline, the description below it.
CFailureLog actionFailure(const char* operation)
{
    return CFailureLog(operation).describedBelow().withUnmarkedUnknown();
}

// The row of a file or folder as the actions read it.
struct CFileRow
{
    QString path;
    QString name;
    QDateTime created;
    QByteArray globalID;
};

// False only when the statement did not run; a missing row throws.
bool readFileRow(CDBAPI* database, quint32 spaceID, quint32 fileID, CFileRow& row)
{
    QByteArray creatorID;
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    return database->getFileEntryInfoByID(spaceID, fileID, row.path, row.name, creatorID, row.created,
                                          row.globalID, currentVersionID, currentVersionInFSID, false);
}

void describeFile(CEventFileInfo& info, const CFileRow& row)
{
    info.setFilePath(row.path);
    info.setFileName(row.name);
    info.setFileTimeStamp(row.created);
}

QString folderPath(const CFileRow& folder)
{
    return CPathOperations::buildPath(folder.path, folder.name, QString(), false, true);
}
} // namespace

CGenerateEvent::CGenerateEvent(const QString& databaseName)
    : QObject(nullptr)
    , m_DatabaseName(databaseName)
{
}

CGenerateEvent::~CGenerateEvent() = default;

CDBAPI* CGenerateEvent::getDBAPI()
{
    if (!m_DBAPI)
        m_DBAPI = std::make_unique<CDBAPI>(CDBConnection::currentThreadConnectionName(), m_DatabaseName);
    return m_DBAPI.get();
}

bool CGenerateEvent::onUserAction(AEvent* event)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return false;
    }
    QMutexLocker locker(&m_Mutex);
    event->setCreatorType(AEvent::eCreatorUserInterface);
    try {
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        quint32 rowID = 0;
        if (!getDBAPI()->insertEventIn(event->getSpaceID(), bytes, rowID, 1, event->getCreatorDeviceId().toLatin1(),
                                       1)) {
            KL_CRITICAL << "failed to insert eventin";
            IGuardedEmit::releaseConnection(event);
            return false;
        }
        event->setEventID(rowID);
    } catch (CException* exception) {
        KL_CRITICAL << "failed to insert eventin" << exception->what();
        delete exception;
        IGuardedEmit::releaseConnection(event);
        return false;
    }
    // One hold per receiver; ours is the first of them.
    event->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
    emit newEvent(event);
    IGuardedEmit::releaseConnection(event);
    return true;
}

void CGenerateEvent::onIgnoreConflict(quint32 spaceID, quint32 fID, QList<quint32> conflictedVersionIDs)
{
    auto* event = new CEventVersionConflictIgnored();
    event->setSpaceID(spaceID);
    event->setLocalFileID(fID);
    event->setConflictedVersionIDs(conflictedVersionIDs);
    // The decision concerns only this device's records: a space unknown to
    // the controller still gets its event, with an empty global space id.
    QString globalSpaceID;
    CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID);
    KL_DEBUG << "globalSpaceID:" << globalSpaceID;
    event->setGlobalSpaceID(globalSpaceID);
    const bool read = catchAndLog(actionFailure("onIgnoreConflict failed."), [&] {
        QByteArray globalFileID;
        QMutexLocker locker(&m_Mutex);
        getDBAPI()->getGlobalFileIDByID(spaceID, fID, globalFileID);
        event->setFileGlobalID(idText(globalFileID));
    });
    if (!read) {
        IGuardedEmit::releaseConnection(event);
        return;
    }
    onUserAction(event);
}

void CGenerateEvent::publish(const char* operation, quint32 spaceID, CEventsFile* event,
                             const std::function<void(CEventFileInfo& info)>& fill)
{
    event->setCreatorType(AEvent::eCreatorUserInterface);
    event->setSpaceID(spaceID);
    auto info = std::make_unique<CEventFileInfo>();
    QString globalSpaceID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID)) {
        KL_CRITICAL << "Could not get GlobalID for Space " << spaceID;
        IGuardedEmit::releaseConnection(event);
        return;
    }
    KL_DEBUG << "globalSpaceID:" << quoted(globalSpaceID);
    bool stored = false;
    const bool done = catchAndLog(actionFailure(operation), [&] {
        fill(*info);
        event->setGlobalSpaceID(globalSpaceID);
        event->setFileInfo(info.release());
        storeAndEmit(event, stored);
        event = nullptr;
    });
    if (!done)
        cleanUpEvent(event, stored);
}

void CGenerateEvent::storeAndEmit(CEventsFile* event, bool& stored)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    quint32 rowID = 0;
    if (!getDBAPI()->insertEventIn(event->getSpaceID(), bytes, rowID, 1, event->getCreatorDeviceId().toLatin1(), 1))
        KL_CRITICAL << "failed to insert eventin";
    event->setEventID(rowID);
    stored = rowID != 0;
    // The receivers get a copy with one hold each; the event under
    // construction goes once the copy is out.
    AEvent* copy = event->clone();
    copy->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
    emit newEvent(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

void CGenerateEvent::cleanUpEvent(CEventsFile* event, bool removeStored)
{
    if (!event)
        return;
    catchAndLog(actionFailure("cleanUpEvent failed."), [&] {
        bool removed = false;
        if (removeStored)
            removed = getDBAPI()->deleteEventIn(event->getSpaceID(), event->getEventID());
        KL_DEBUG << (removed ? "true" : "false");
        IGuardedEmit::releaseConnection(event);
    });
}

void CGenerateEvent::onDeleteFileLocally(quint32 spaceID, quint32 fID, quint32 parentFID)
{
    QMutexLocker locker(&m_Mutex);
    auto* event = new CEventFileDeletedLocally();
    event->setLocalID(fID);
    event->setParentLocalID(parentFID);
    event->setDeleteTimeStamp(QDateTime::currentDateTimeUtc());
    publish("onDeleteFileLocally failed.", spaceID, event, [&](CEventFileInfo& info) {
        CFileRow file;
        readFileRow(getDBAPI(), spaceID, fID, file);
        QList<QByteArray> versionIDs;
        getDBAPI()->getAllVersionGlobalIDsByFileID(spaceID, fID, versionIDs, false);
        KL_DEBUG << "path:" << quoted(file.path) << "name:" << quoted(file.name) << "globalFID:"
                 << quoted(idText(file.globalID));
        describeFile(info, file);
        event->setFileId(idText(file.globalID));
        for (const QByteArray& versionID : versionIDs)
            event->addGlobalVersionID(idText(versionID));
    });
}

void CGenerateEvent::onUntrashFile(quint32 spaceID, quint32 fID, quint32 sourceParentFID, quint32 targetParentFID,
                                   QString newName)
{
    QMutexLocker locker(&m_Mutex);
    auto* event = new CEventFileUndeleted();
    event->setLocalID(fID);
    event->setParentLocalID(sourceParentFID);
    event->setTargetParentLocalID(targetParentFID);
    event->setNewName(newName);
    publish("onUntrashFile failed.", spaceID, event, [&](CEventFileInfo& info) {
        CFileRow file;
        CFileRow target;
        readFileRow(getDBAPI(), spaceID, fID, file);
        readFileRow(getDBAPI(), spaceID, targetParentFID, target);
        const QString targetPath = folderPath(target);
        KL_DEBUG << "sourcePath:" << quoted(file.path) << "sourceName:" << quoted(file.name);
        KL_DEBUG << "targetPath:" << quoted(targetPath);
        KL_DEBUG << "globalFID:" << quoted(idText(file.globalID));
        KL_DEBUG << "globalTargetParentFID" << quoted(idText(target.globalID));
        describeFile(info, file);
        if (newName.isEmpty())
            event->setNewName(file.name);
        event->setFileId(idText(file.globalID));
        event->setTargetParentFileId(idText(target.globalID));
        event->setNewPath(targetPath);
    });
}

void CGenerateEvent::onRecoverFileFromTrash(quint32 spaceID, quint32 fID)
{
    QMutexLocker locker(&m_Mutex);
    recoverFileFromTrash(spaceID, fID);
}

void CGenerateEvent::onRecoverFilesFromTrash(quint32 spaceID, QList<quint32> fIDs)
{
    for (int i = 0; i < fIDs.size(); ++i)
        onRecoverFileFromTrash(spaceID, fIDs.at(i));
}

void CGenerateEvent::recoverFileFromTrash(quint32 spaceID, quint32 fID)
{
    QString globalSpaceID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID)) {
        KL_CRITICAL << "Could not get GlobalID for Space " << spaceID;
        return;
    }
    // The event's class follows from the state of the file's former folders,
    // so it is decided before anything is built.
    CFileRow file;
    quint32 targetID = 0;
    QByteArray targetGlobalID;
    QList<quint32> chainIDs;
    QList<QByteArray> chainGlobalIDs;
    enum EOutcome
    {
        eNone,
        eUndelete,
        eRecover
    };
    const EOutcome outcome = catchAndLog(actionFailure("onRecoverFileFromTrash failed."), eNone, [&] {
        CDBAPI* database = getDBAPI();
        if (!readFileRow(database, spaceID, fID, file)) {
            KL_CRITICAL;
            return eNone;
        }
        KL_DEBUG << "SpaceID:" << spaceID << "FileID:" << fID;
        KL_DEBUG << "Path:" << quoted(file.path) << "Name:" << quoted(file.name);
        if (file.path == QLatin1String("/")) {
            KL_DEBUG << "deleted path = root, untrashing file ...";
            if (!database->getRootFileEntryInfo(spaceID, targetID, targetGlobalID, false)) {
                KL_CRITICAL;
                return eNone;
            }
            return eUndelete;
        }
        QStringList paths;
        QStringList names;
        if (!CPathOperations::generateScatteredPathHierarchy(file.path, paths, names, false, true)) {
            KL_CRITICAL;
            return eNone;
        }
        KL_DEBUG << "pathComponents:" << paths;
        KL_DEBUG << "nameComponents:" << names;
        if (paths.isEmpty() || names.isEmpty() || paths.size() != names.size()) {
            KL_CRITICAL;
            return eNone;
        }
        QString path = paths.takeLast();
        QString name = names.takeLast();
        if (database->directoryExists(spaceID, path, name, false, targetID, targetGlobalID)) {
            KL_DEBUG << "deleted path exists, untrashing file ...";
            return eUndelete;
        }
        KL_DEBUG << "path (partially) deleted, recovering file from trash ...";
        KL_DEBUG << "ParentPath:" << quoted(path) << "ParentName:" << quoted(name);
        quint32 id = 0;
        QByteArray globalID;
        database->getDeletedDirEntryIDs(spaceID, path, name, false, id, globalID);
        chainIDs.append(id);
        chainGlobalIDs.append(globalID);
        if (!paths.isEmpty() && !names.isEmpty()) {
            paths.removeFirst();
            names.removeFirst();
        }
        while (!paths.isEmpty() && !names.isEmpty()) {
            path = paths.takeLast();
            name = names.takeLast();
            KL_DEBUG << "ParentPath:" << quoted(path) << "ParentName:" << quoted(name);
            if (database->directoryExists(spaceID, path, name, false, id, globalID)) {
                chainIDs.append(id);
                chainGlobalIDs.append(globalID);
                continue;
            }
            try {
                database->getDeletedDirEntryIDs(spaceID, path, name, false, id, globalID);
                chainIDs.append(id);
                chainGlobalIDs.append(globalID);
            } catch (CException* exception) {
                // Another action may have brought the folder back meanwhile.
                if (!database->directoryExists(spaceID, path, name, false, id, globalID))
                    throw;
                KL_CRITICAL << exception->what();
                delete exception;
            }
        }
        return eRecover;
    });
    if (outcome == eNone)
        return;

    QStringList chainTexts;
    for (const QByteArray& id : chainGlobalIDs)
        chainTexts.append(idText(id));
    if (outcome == eUndelete) {
        auto* event = new CEventFileUndeleted();
        event->setLocalID(fID);
        event->setTargetParentLocalID(targetID);
        publish("onRecoverFileFromTrash failed.", spaceID, event, [&](CEventFileInfo& info) {
            describeFile(info, file);
            event->setFileId(idText(file.globalID));
            event->setTargetParentFileId(idText(targetGlobalID));
            event->setNewPath(file.path);
            event->setNewName(file.name);
        });
        return;
    }
    QStringList localTexts;
    for (quint32 id : chainIDs)
        localTexts.append(QString::number(id));
    KL_DEBUG << "TargetParentLocalIDs:" << qPrintable(QStringLiteral("(%1)").arg(localTexts.join(QStringLiteral(", "))));
    KL_DEBUG << "TargetParentGlobalIDs:" << chainTexts;
    auto* event = new CEventFileRecoveredFromTrash();
    event->setLocalID(fID);
    event->setParentLocalID(chainIDs.first());
    event->setParentId(chainTexts.first());
    event->addLocalFileIDs(chainIDs);
    event->addGlobalFileIDs(chainTexts);
    publish("onRecoverFileFromTrash failed.", spaceID, event, [&](CEventFileInfo& info) {
        describeFile(info, file);
        event->setFileId(idText(file.globalID));
    });
}
