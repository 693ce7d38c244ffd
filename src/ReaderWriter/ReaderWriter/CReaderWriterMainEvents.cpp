// CReaderWriterMain: the events that pass through the main object, the stored
// incoming events sent again and retried, and the blob requests it turns into
// commands for the job manager.
#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/ReaderWriter/CEventRoute.h"
#include "ReaderWriter/ReaderWriter/transferNames.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"


namespace {
// The blob exchanges that a download-finished event settles.
bool isBlobExchange(quint8 classCode)
{
    switch (classCode) {
    case 5:
    case 20:
    case 23:
    case 25:
    case 59:
    case 62:
        return true;
    default:
        return false;
    }
}

// The version whose blob the exchange waits for, as the download-finished
// event names it: the file's id where the event carries the version as a
// file, its own version id for a download-finished event, none otherwise.
QString exchangedVersion(AEvent* event)
{
    switch (event->getClassType()) {
    case 5:
    case 20:
    case 23:
        return static_cast<CEventsFile*>(event)->getFileId();
    case 59:
        return static_cast<CEventDownloadFinished*>(event)->getVersionId();
    default:
        return QString();
    }
}
}

CDBSpaceModelAPI* CReaderWriterMain::getSpaceModelAPI()
{
    if (!m_SpaceModelAPI)
        m_SpaceModelAPI = new CDBSpaceModelAPI(QStringLiteral("ReaderWriter"));
    return m_SpaceModelAPI;
}

void CReaderWriterMain::emitHeld(void (CReaderWriterMain::*signal)(AEvent*), const char* signature, AEvent* event)
{
    AEvent* copy = event->clone();
    copy->addConnections(receivers(signature));
    emit(this->*signal)(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

void CReaderWriterMain::onLoadedNewEvent(AEvent* event)
{
    if (!event)
        return;
    QMutexLocker lock(&m_ComponentMutex);
    const quint8 classCode = event->getClassType();
    switch (CEventRoute::forClassCode(classCode)) {
    case CEventRoute::eSynchronizer:
        emitHeld(&CReaderWriterMain::newEvent, SIGNAL(newEvent(AEvent*)), event);
        return;
    case CEventRoute::eMemberConsumers:
        emitHeld(&AReaderWriterMain::newUserEvent, SIGNAL(newUserEvent(AEvent*)), event);
        return;
    case CEventRoute::eNowhere:
        break;
    }
    KL_CRITICAL << "unknown eventtype:" << classCode;
    IGuardedEmit::releaseConnection(event);
}

void CReaderWriterMain::onNewEventForHistory(AEvent* event)
{
    if (!event)
        return;
    emitHeld(&AReaderWriterMain::doNewEventForHistory, SIGNAL(doNewEventForHistory(AEvent*)), event);
}

void CReaderWriterMain::onActivateSpace(const quint32 spaceID)
{
    KL_DEBUG << "from syncronizer sending activation" << spaceID;
    QMutexLocker lock(&m_ComponentMutex);
    emit doActivateSpace(spaceID);
}

void CReaderWriterMain::onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID)
{
    emit doDeleteFileFin(spaceID, globalVersionID);
}

// ---- stored incoming events -----------------------------------------------------------------------------

AEvent* CReaderWriterMain::decodeStored(const CDBEventInEntry& row)
{
    const quint32 spaceID = row.m_SpaceID.toUInt();
    const quint32 rowID = row.m_ID.toUInt();
    ISerializable* object = nullptr;
    try {
        object = ASerializeFactory().deserializeFromByteArray(row.m_Event.toByteArray());
    } catch (Exceptions::CDeserializeException* exception) {
        // Left where it was, the row would stop every later pass at the same
        // place, and with it all rows behind it.
        KL_CRITICAL << exception->what();
        delete exception;
        KL_CRITICAL << "stored event cannot be read, set aside:" << spaceID << rowID;
        getSpaceModelAPI()->updateEventInState(spaceID, rowID, transferNames::kEventInUnreadable);
        return nullptr;
    }
    auto* event = dynamic_cast<AEvent*>(object);
    if (!event) {
        ASerializeFactory::disposeObject(object);
        getSpaceModelAPI()->deleteEventIn(spaceID, rowID);
        return nullptr;
    }
    event->setSpaceID(spaceID);
    event->setEventID(rowID);
    return event;
}

void CReaderWriterMain::resendStored(const QList<CDBEventInEntry>& rows)
{
    for (const CDBEventInEntry& row : rows) {
        if (AEvent* event = decodeStored(row))
            onLoadedNewEvent(event);
    }
}

void CReaderWriterMain::onProcceedOldEventIns(quint32 spaceID)
{
    catchAndLog("onProcceedOldEventIns", [&] {
        QList<CDBEventInEntry> rows;
        if (spaceID == 0)
            getSpaceModelAPI()->getAllEventsIn(rows);
        else
            getSpaceModelAPI()->getEventsInBySpaceAndStatus(spaceID, rows);
        resendStored(rows);
    });
}

void CReaderWriterMain::onRetryExchanges()
{
    catchAndLog("onRetryExchanges failed.", [&] {
        retrySkippedOrDelayed(transferNames::kEventInSkipped);
        retrySkippedOrDelayed(transferNames::kEventInDelayed);
        retryBlobExchanges();
    });
}

void CReaderWriterMain::retrySkippedOrDelayed(quint32 status)
{
    QList<CDBEventInEntry> rows;
    if (!getSpaceModelAPI()->getEventsInByStatus(rows, status))
        return;
    const quint32 first = rows.first().m_SpaceID.toUInt();
    getSpaceModelAPI()->setSpaceError(first, 0);
    getSpaceModelAPI()->updateEventInStatusBySpace(first, transferNames::kEventInWaiting, status);
    emit doActivateDelayedSyncSpace(first);
    resendStored(rows);
}

void CReaderWriterMain::retryBlobExchanges()
{
    QList<CDBEventInEntry> rows;
    if (!getSpaceModelAPI()->getEventsInByStatus(rows, transferNames::kEventInExchangeDelayed))
        return;
    emit doActivateDelayedSyncSpace(rows.first().m_SpaceID.toUInt());
    for (const CDBEventInEntry& row : rows) {
        AEvent* event = decodeStored(row);
        if (!event)
            continue;
        if (isBlobExchange(event->getClassType()))
            replaceBlobExchange(event, row);
        else
            onLoadedNewEvent(event);
    }
}

void CReaderWriterMain::replaceBlobExchange(AEvent* event, const CDBEventInEntry& row)
{
    auto* finished = new CEventDownloadFinished;
    finished->setSpaceID(event->getSpaceID());
    finished->setPlatform(event->getPlatform());
    finished->setEventTimeStamp(event->getEventTimeStamp());
    finished->setCreatorDeviceId(event->getCreatorDeviceId());
    finished->setGlobalSpaceID(event->getGlobalSpaceID());
    finished->setUserId(event->getUserId());
    finished->setEventID(event->getEventID());
    finished->setVersionId(exchangedVersion(event));
    IGuardedEmit::releaseConnection(event);

    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(finished, &bytes);
    const quint32 spaceID = finished->getSpaceID();
    quint32 newRowID = 0;
    const bool stored = catchAndLog("insertEventIn failed.", false, [&] {
        return getSpaceModelAPI()->insertEventIn(spaceID, bytes, newRowID, 0, finished->getCreatorDeviceId().toLatin1(),
                                                 transferNames::kEventInWaiting);
    });
    if (!stored) {
        // The put-off row is all that says the exchange is still due: it
        // stays for the next retry.
        KL_CRITICAL << "failed to insert event in";
        IGuardedEmit::releaseConnection(finished);
        return;
    }
    emit doEventInStarted(CEventDownloadFinished::kClassType);
    finished->setEventID(newRowID);
    onLoadedNewEvent(finished);
    getSpaceModelAPI()->deleteEventIn(spaceID, row.m_ID.toUInt());
}

// ---- joining a space ------------------------------------------------------------------------------------

void CReaderWriterMain::onReadyToJoinSpace(quint32 spaceID, CRightMap::ERightFlags rights, QString text)
{
    QMutexLocker lock(&m_ComponentMutex);
    auto* marker = new CEventUserMarker;
    marker->setSpaceID(spaceID);
    marker->setMarkerGlobalID(text);
    marker->setUserType(qint32(rights));
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(marker, &bytes);
    quint32 rowID = 0;
    catchAndLog("onReadyToJoinSpace failed.", [&] {
        if (!getSpaceModelAPI()->deleteMarker(spaceID))
            KL_CRITICAL << "failed to insert event in";
        if (!getSpaceModelAPI()->insertEventIn(spaceID, bytes, rowID, 2, marker->getCreatorDeviceId().toLatin1(),
                                               transferNames::kEventInWaiting))
            KL_CRITICAL << "failed to insert event in";
        emit doEventInStarted(CEventUserMarker::kClassType);
    });
    marker->setEventID(rowID);
    AEvent* copy = marker->clone();
    copy->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
    emit newEvent(copy);
    IGuardedEmit::releaseConnection(copy);
    KL_DEBUG << "emitted CEventUserMarker";
    IGuardedEmit::releaseConnection(marker);
    emit doReadyToJoinSpace(spaceID, rights, text);
}

// ---- blob requests --------------------------------------------------------------------------------------

void CReaderWriterMain::onDownloadBlob(quint32 spaceID, quint32 versionID)
{
    catchAndLog("onDownloadBlob failed.", [&] {
        QByteArray bytes;
        getSpaceModelAPI()->getGlobalVersionIDByID(spaceID, versionID, bytes, false);
        const int end = bytes.indexOf('\0');
        const QString globalID = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
        KL_DEBUG << quoted(globalID);
        if (globalID.isEmpty())
            return;
        if (globalID.endsWith(QLatin1Char('M')) && globalID.contains(QLatin1Char('_'))) {
            // It travels inside a message package, which brings it along.
            KL_DEBUG << "get version from package";
            return;
        }
        KL_DEBUG << "emitting doDownloadBlob()";
        emit doDownLoadBlob(spaceID, globalID, QString(), -1);
    });
}

void CReaderWriterMain::onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName)
{
    QMutexLocker lock(&m_ComponentMutex);
    if (globalVersionID.endsWith(QLatin1Char('M'))) {
        emit doDownLoadMessage(spaceID, globalVersionID, fileName);
        return;
    }
    qint64 size = 0;
    catchAndLog("getVersionEntryByGlobalID failed.", [&] {
        CDBVersionEntry entry;
        if (getSpaceModelAPI()->getVersionEntryByGlobalID(spaceID, globalVersionID.toLatin1(), entry))
            size = entry.m_ArchiveSize.toLongLong();
    });
    emit doDownLoadBlob(spaceID, globalVersionID, fileName, size);
}

// The supervisor's interface names the arguments after another use; here
// they are the version, the file to publish, its public name and the space's
// address.
void CReaderWriterMain::onUploadPublicVersion(const quint32 spaceID, const quint32 versionID, const QString localPath,
                                              const QString blobName, const QString targetURL)
{
    auto command = QSharedPointer<CTransferCommandUploadBlob>::create();
    command->setSpaceID(spaceID);
    command->setFileName(blobName);
    command->setRealFileName(blobName);
    command->setVersionID(versionID);
    command->setLocalPath(localPath);
    command->setPublic(true);
    command->setSize(QFileInfo(localPath).size());
    CTransferUrl2 url;
    url.setUrl(targetURL);
    if (!url.isValidSpaceUrl()) {
        criticalAssert("url.isValidSpaceUrl()", __FILE__, __LINE__);
        return;
    }
    command->setTransferURL(url);
    emit doNewBlobForUpload(command);
}

void CReaderWriterMain::onDeletePublicVersion(const quint32 spaceID, const QString publicURL)
{
    auto command = QSharedPointer<CTransferCommandDeleteBlob>::create();
    command->setSpaceID(spaceID);
    command->setPublic(true);
    CTransferUrl2 url;
    url.setUrl(publicURL);
    if (!url.isValidSpaceUrl()) {
        criticalAssert("transferURL.isValidSpaceUrl()", __FILE__, __LINE__);
        return;
    }
    QString path = url.getPath().toString();
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    command->setGlobalID(name);
    path.replace(QStringLiteral("public/") + name, QString());
    url.setPath(path);
    command->setTransferURL(url);
    emit doDeletePublicVersion(command);
}
