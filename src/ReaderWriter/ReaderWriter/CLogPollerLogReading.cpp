#include "ReaderWriter/ReaderWriter/CLogPoller.h"

#include <QFile>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CDAV.h"
#include "ReaderWriter/HostServerCom/CGetLog.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"
#include "dbapi/CDBDuplicateEntryFound.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "fsapi/CFSOperations.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "ReaderWriter/ReaderWriter/logPollerNames.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

using logPollerNames::boolText;

namespace {
// A KL page part: "last" or a decimal page number.
bool isPagePart(const QString& part)
{
    if (part == QLatin1String("last"))
        return true;
    bool ok = false;
    part.toULongLong(&ok);
    return ok;
}

// The bit a failed read sets in the space's status, by error type.
int statusBit(AProtocol::TInternalErrorType error)
{
    const int type = int(error);
    return (type >= 2 && type <= 12) ? (1 << (type - 2)) : 0;
}
}

// ---- the cycle ----------------------------------------------------------------------------------------

void CLogPoller::onPollLogs(bool successfullPolledWithoutData)
{
    QMutexLocker lock(&m_Mutex);
    if (deferLogStep(false))
        return;
    stopTimer(m_LogTimer, "m_LogTimer");
    m_LogPollActive = true;
    if (m_GetLog) {
        m_GetLog->deleteLater();
        m_GetLog = nullptr;
    }
    if (m_ServerList.isEmpty()) {
        KL_DEBUG << "No Spaces!";
        m_LogPollActive = false;
        if (m_SyncNowRunning) {
            m_SyncNowRunning = false;
            emit doSyncNowDone();
        }
        return;
    }
    if (!m_Online) {
        KL_DEBUG << "KL ist offline!";
        m_LogPollActive = false;
        if (m_SyncNowRunning) {
            m_SyncNowRunning = false;
            emit doSyncNowDone();
        }
        CSlotManager::instance()->releaseSlot(0);
        return;
    }
    if (m_SyncNowRunning || !m_SpacesToPoll.isEmpty())
        pollCurrentSpace(successfullPolledWithoutData);
    else
        restartTimer(m_PollCurrentSpaceTimer, nextLogStepMs(), "m_PollCurrentSpaceTimer");
}

void CLogPoller::pollCurrentSpace(bool successfullPolledWithoutData)
{
    if (deferLogStep(true))
        return;
    if (m_SpacesToPoll.isEmpty()) {
        for (quint32 id : m_ServerList.getFailedSpaceIDs())
            emit doLogFinished(id);
        m_ServerList.clearFailedFlags();
        KL_DEBUG << boolText(m_RepeatCurrentSpace);
        if (!m_RepeatCurrentSpace)
            m_ServerList.collectPollAgainSpaces();
        m_SpacesToPoll = m_ServerList.getAllSpacesForLog();
        applyHeldSpaces();
        if (m_InvitationPollPending) {
            m_LogPollActive = false;
            startInvitationPoll();
            m_InvitationPollPending = false;
        } else if (m_StatisticPollPending) {
            m_LogPollActive = false;
            onPollForStatistic();
            m_StatisticPollPending = false;
        }
    } else {
        const quint32 lastRead = m_SpacesToPoll.first().m_SpaceID;
        if (m_KeepPollAgainOnce)
            m_KeepPollAgainOnce = false;
        else
            m_ServerList.setPollAgain(lastRead, false);
        if (successfullPolledWithoutData && m_SpacesWithError.contains(lastRead))
            clearSpaceError(lastRead);
        if (m_UnstoredSpace == lastRead) {
            holdSpace(lastRead);
            m_SpacesToPoll.removeFirst();
        } else if (m_SyncNowRunning || (!m_WaitingForSlot && !m_RepeatCurrentSpace)) {
            m_SpacesToPoll.removeFirst();
        }
    }
    m_UnstoredSpace = 0;
    m_RepeatCurrentSpace = false;

    if (m_SpacesToPoll.isEmpty()) {
        double factor = 1.0;
        if (m_ServerList.allSpacesFailed() && !m_IntervalShortened) {
            m_IntervalShortened = true;
            CSlotManager::instance()->releaseSlot(0);
            KL_DEBUG << "Intervall auf *0.25 verkuerzen";
            factor = 0.25;
        } else {
            m_IntervalShortened = false;
            CSlotManager::instance()->releaseSlot(0);
        }
        m_ServerList.setIntervalFactor(factor);
        restartTimer(m_LogTimer, nextLogStepMs(), "m_LogTimer");
        m_LogPollActive = false;
        if (m_SyncNowRunning) {
            m_SyncNowRunning = false;
            emit doSyncNowDone();
        }
        emit doStartPolling(false);
        return;
    }

    emit doStartPolling(true);
    const CLogSpaceEntry space = m_SpacesToPoll.first();
    if (space.m_Disabled) {
        KL_DEBUG << "Space is Disabled!";
        onPollLogs(false);
        return;
    }
    m_ServerList.setPollAgain(space.m_SpaceID, false);
    m_ServerList.setLastLogPoll(CServerList::serverKey(space.m_TransferURL), CLogServerEntry::now());
    CSlotManager::instance()->getSlot(0);
    if (!startRead(space))
        onPollLogs(false);
}

// Builds and starts the read of one space; false when it could not start.
bool CLogPoller::startRead(const CLogSpaceEntry& space)
{
    CTransferUrl2 transferURL = space.getTransferURL();
    AProtocol* protocol = AProtocol::getProtocol(transferURL);
    if (!protocol) {
        KL_CRITICAL << "No Protocol-Object!";
        return false;
    }
    QString logCount = QStringLiteral("last");
    QString destination;
    QString position = space.m_LogPosition;
    if (position.isEmpty()) {
        position = transferURL.getType() == CTransferUrl2::eDAV ? QStringLiteral("0") : QStringLiteral("0:0");
        m_ServerList.setLogPosition(space.m_SpaceID, position);
    }
    const QString folder = CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn/")
                           + QString::number(space.m_SpaceID) + QLatin1Char('/');
    quint64 seekPosition = 0;
    int objectKey = 0;
    int protocolKey = 0;
    quint64 pageSize = 0;
    const int type = transferURL.getType();
    auto refuse = [&protocol] {
        delete protocol;
        return false;
    };
    if (type == CTransferUrl2::eDAV) {
        if (position.contains(QLatin1Char(':'))) {
            KL_CRITICAL << QStringLiteral("invalid logPosition: %1 for protocol %2").arg(position).arg(type);
            return refuse();
        }
        // A page size of 0 names no message file: it counts as missing.
        if (!CNetworkSettings::instance()->getLogPageSize(space.m_SpaceID, pageSize) || pageSize == 0) {
            KL_CRITICAL << "Could not get LogPageSize for Space " << space.m_SpaceID;
            emit doLogFailedInternal(space.m_SpaceID, AProtocol::eDepotNotFound);
            return refuse();
        }
        bool ok = false;
        const quint64 n = position.toULongLong(&ok);
        if (!ok)
            KL_CRITICAL_ASSERT(ok);
        CPath path = transferURL.getPath();
        path += CWebDAVDepotLayout::logMessagePath(n, pageSize);
        transferURL.setPath(path);
        if (!transferURL.isValid())
            KL_CRITICAL_ASSERT(transferURL.isValid());
        destination = folder + position + QLatin1Char('M');
        objectKey = 2;
        protocolKey = 2;
    } else if (type < 0) {
        KL_CRITICAL << "unsupported logical protocol type" << type;
        return refuse();
    } else {
        if (!position.contains(QLatin1Char(':'))) {
            KL_CRITICAL << QStringLiteral("invalid logPosition: %1 for protocol %2").arg(position).arg(type);
            return refuse();
        }
        const QStringList l = position.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (l.size() != 2) {
            KL_CRITICAL_ASSERT((l.size() == 2));
            return refuse();
        }
        bool ok = false;
        seekPosition = l.at(1).toULongLong(&ok);
        if (!ok)
            KL_CRITICAL_ASSERT(ok);
        logCount = l.at(0);
        // A stored page part of no known form would stop every later cycle:
        // the space is skipped like any other malformed position.
        if (!isPagePart(logCount)) {
            KL_CRITICAL << QStringLiteral("invalid logPosition: %1 for protocol %2").arg(position).arg(type);
            return refuse();
        }
        if (type == CTransferUrl2::eKL2 || type == CTransferUrl2::eKLP) {
            quint64 restoreID = 0;
            if (CExternalSpaceController::instance()->getRestoreIDForSpace(space.m_SpaceID, restoreID) && restoreID)
                transferURL.setRestoreID(qint64(restoreID));
        }
        if (!transferURL.isValid())
            KL_CRITICAL_ASSERT(transferURL.isValid());
        destination = folder;
        objectKey = 1;
        protocolKey = type == CTransferUrl2::eKL1 ? 0 : 1;
    }

    ATransferObject* transferObject = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(objectKey);
    ALogicalProtocol* logicalProtocol = CPrototypeFactory<ALogicalProtocol, false>::instance()->newInstance(protocolKey);
    if (!transferObject)
        KL_CRITICAL_ASSERT(transferObject);
    if (!logicalProtocol)
        KL_CRITICAL_ASSERT(logicalProtocol);
    auto release = [&] {
        delete transferObject;
        delete logicalProtocol;
        return refuse();
    };
    if (!transferObject || !logicalProtocol)
        return release();
    CFSOperations fs;
    if (!fs.directoryExists(folder) && !fs.createDirectory(folder, QDateTime(), QDateTime(), QDateTime(), nullptr, true))
        KL_CRITICAL << "Could not create " << ::quoted(folder);
    if (!transferObject->init(qint64(seekPosition), destination, 0)) {
        KL_CRITICAL << "Could not initialize transfer object.";
        return release();
    }
    if (auto* dav = qobject_cast<CDAV*>(logicalProtocol))
        dav->setLogPageSize(qint64(pageSize));
    logicalProtocol->init(protocol, transferObject, transferURL, logCount, QString(), m_BlockSize, space.m_SpaceID, 0,
                          nullptr);

    auto* read = new CGetLog(logicalProtocol);
    m_GetLog = read;
    const auto queued = Qt::QueuedConnection;
    const bool connRes =
        connect(read, &ITransfer::doTimeOut, this, qOverload<quint64>(&CLogPoller::onTimeOut), queued)
        && connect(read, &ITransfer::doProxyAuthenticationFailed, this, &CLogPoller::doProxyAuthenticationFailed, queued)
        && connect(read, &ITransfer::doTransferProgress, this, &CLogPoller::doLogProgress, queued)
        && connect(read, &ITransfer::doTransferFailedInternal, this, &CLogPoller::onLogFailedInternal, queued)
        && connect(read, &ITransfer::doCorrectRestoreID, this, &CLogPoller::onCorrectRestoreID, queued)
        && connect(read, &ITransfer::doTransferFinished, this, &CLogPoller::doLogFinished, queued)
        && connect(read, &ITransfer::doTransferFailed, this, &CLogPoller::onLogFailed, queued)
        && connect(read, &ITransfer::doShowInBrowser, this, &CLogPoller::doShowInBrowser, queued)
        && connect(read, &ITransfer::doNextTransfer, this, &CLogPoller::onPollLogs, queued)
        && connect(read, &ITransfer::doNewMessage, this, &CLogPoller::onNewMessage, queued)
        && connect(read, &ITransfer::doChangeLogPage, this, &CLogPoller::onChangeLogPage, queued);
    KL_THROW_ASSERT(connRes);
    m_LogReadStartTime = m_Clock ? m_Clock() : QDateTime::currentDateTime();
    m_LogPollActive = true;
    m_IgnoreMessages = false;
    read->processObject();
    return true;
}

void CLogPoller::clearSpaceError(quint32 spaceID)
{
    m_SpacesWithError.removeAll(spaceID);
    m_ServerList.setServerStatus(spaceID, 0);
    emit doSpaceStatusChanged(spaceID, 0);
}

void CLogPoller::refuseRestOfRead(quint32 spaceID)
{
    // The next message's position is counted from this one: the rest of the
    // read is taken again, from the last stored position, after the pause.
    m_IgnoreMessages = true;
    m_UnstoredSpace = spaceID;
}

void CLogPoller::holdSpace(quint32 spaceID)
{
    KL_CRITICAL << "log position of space" << spaceID << "not stored: its log is read again in" << m_RetryPauseMs
                << "ms";
    m_HeldSpaces.hold(spaceID, CHeldSpaces::now() + m_RetryPauseMs);
    m_ServerList.setSpaceFailed(spaceID);
    // Its own messages made its server due at once: the other spaces there
    // keep their interval.
    m_ServerList.restartLogInterval(spaceID, CLogServerEntry::now());
}

void CLogPoller::applyHeldSpaces()
{
    if (m_HeldSpaces.isEmpty())
        return;
    const qint64 now = CHeldSpaces::now();
    for (int i = m_SpacesToPoll.size() - 1; i >= 0; --i) {
        if (m_HeldSpaces.isHeld(m_SpacesToPoll.at(i).m_SpaceID, now))
            m_SpacesToPoll.removeAt(i);
    }
    // A space whose pause has ended is read now, whatever its server's interval.
    for (quint32 id : m_HeldSpaces.takeDue(now)) {
        bool listed = false;
        for (const CLogSpaceEntry& entry : qAsConst(m_SpacesToPoll))
            listed = listed || entry.m_SpaceID == id;
        const CLogSpaceEntry entry = m_ServerList.getSpaceEntry(id);
        if (!listed && entry.m_SpaceID != 0 && m_ServerList.isServerReachable(id))
            m_SpacesToPoll.append(entry);
    }
}

quint64 CLogPoller::nextLogStepMs()
{
    quint64 ms = m_ServerList.getNextLogPollTime();
    const qint64 held = m_HeldSpaces.msToNextDue(CHeldSpaces::now());
    if (held >= 0)
        ms = qMin(ms, quint64(qMax<qint64>(held, 1000)));
    return ms;
}

void CLogPoller::replaceCycleEntry(quint32 spaceID)
{
    const CLogSpaceEntry entry = m_ServerList.getSpaceEntry(spaceID);
    for (CLogSpaceEntry& space : m_SpacesToPoll) {
        if (space.m_SpaceID == spaceID) {
            space = entry;
            return;
        }
    }
}

// ---- what a read reports ------------------------------------------------------------------------------

void CLogPoller::onNewMessage(quint32 spaceID, QString fileName, quint64 offset, QByteArray globalID)
{
    QMutexLocker lock(&m_Mutex);
    m_ServerList.setPollAgain(spaceID, true);
    if (m_SpacesWithError.contains(spaceID))
        clearSpaceError(spaceID);
    m_WaitingForSlot = false;
    m_KeepPollAgainOnce = true;
    m_RepeatCurrentSpace = true;
    if (m_IgnoreMessages) {
        KL_WARNING << "Ignoring newMessage!";
        return;
    }
    if (globalID.size() > 32)
        globalID.chop(1);
    // A second file of the log under an id already stored is a repeated or
    // cut copy of that message: the message keeps its own position, and the
    // copy is neither queued nor recorded.
    const bool copy = isCopyOfStoredMessage(spaceID, globalID);
    if (copy) {
        if (CSafePathComponent::isSafe(fileName))
            QFile::remove(CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn/%1/").arg(spaceID)
                          + fileName);
        fileName.clear();
    }
    if (!fileName.isEmpty()) {
        // The name becomes a file under the space's message folder: one that
        // names anything else is kept out of the queue, and the position stays,
        // so that nothing is skipped unseen.
        if (!CSafePathComponent::isSafe(fileName)) {
            KL_CRITICAL << "failed to insertTransferIn!" << "refused message file name" << ::quoted(fileName);
            refuseRestOfRead(spaceID);
            return;
        }
        bool stop = false;
        try {
            const quint32 rowID = getDB()->insertTransferIn(spaceID, fileName, 42);
            if (rowID == 0) {
                KL_CRITICAL << "failed to insertTransferIn!";
                refuseRestOfRead(spaceID);
                return;
            }
            emit doNewMessageFile(rowID, spaceID, fileName, false);
        } catch (Exceptions::CDBDuplicateEntryFound* duplicate) {
            KL_WARNING << duplicate->what();
            delete duplicate;
        } catch (CException* exception) {
            // A message not queued is never downloaded: the position must not
            // move past it.
            KL_CRITICAL << exception->what();
            delete exception;
            stop = true;
        } catch (CException& exception) {
            KL_CRITICAL << exception.what();
            stop = true;
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            KL_CRITICAL << "Failed to insertTransferIn! Unkown exception.";
            stop = true;
        }
        if (stop) {
            refuseRestOfRead(spaceID);
            return;
        }
    }
    CLogSpaceEntry entry = m_ServerList.getSpaceEntry(spaceID);
    if (entry.m_SpaceID == 0) {
        KL_CRITICAL << "Space-ID " << spaceID << " not longer available!";
        return;
    }
    const QString oldPosition = entry.m_LogPosition;
    QString newPosition;
    quint64 storedOffset = 0;
    if (!oldPosition.contains(QLatin1Char(':'))) {
        newPosition = QString::number(oldPosition.toULongLong() + 1);
    } else {
        const QStringList parts = oldPosition.split(QLatin1Char(':'));
        if (parts.size() != 2) {
            KL_CRITICAL << "Wrong Log-Position: " << ::quoted(oldPosition);
            refuseRestOfRead(spaceID);
            return;
        }
        newPosition = parts.at(0) + QLatin1Char(':') + QString::number(parts.at(1).toULongLong() + offset);
        storedOffset = offset;
    }
    KL_DEBUG << "New Log Position: " << ::quoted(newPosition);
    bool stored = false;
    catchAndLog(CFailureLog("updateLogForSpace failed.").describedBelow(), [&] {
        if (!getDB()->updateLogForSpace(spaceID, newPosition.toLatin1(), oldPosition.toLatin1(),
                                        copy ? QByteArray() : globalID, qint64(storedOffset))) {
            KL_CRITICAL << "Could not updateLogForSpace!";
            return;
        }
        m_ServerList.setLogPosition(spaceID, newPosition);
        replaceCycleEntry(spaceID);
        stored = true;
    });
    if (!stored)
        refuseRestOfRead(spaceID);
}

bool CLogPoller::isCopyOfStoredMessage(quint32 spaceID, const QByteArray& globalID)
{
    if (globalID.isEmpty())
        return false;
    const CLogSpaceEntry entry = m_ServerList.getSpaceEntry(spaceID);
    QByteArray storedPosition;
    quint64 size = 0;
    bool found = false;
    catchAndLog(CFailureLog("getLogPositionEntry failed.").describedBelow(), [&] {
        found = getDB()->getLogPositionEntry(spaceID, globalID, storedPosition, size);
    });
    // The message table keeps a position with "_" for ":". The same message
    // read again from its own place is no copy.
    storedPosition.replace('_', ':');
    if (!found || entry.m_SpaceID == 0 || storedPosition == entry.m_LogPosition.toLatin1())
        return false;
    KL_WARNING << "message" << ::quoted(QString::fromLatin1(globalID)) << "of space" << spaceID << "is stored at"
               << ::quoted(QString::fromLatin1(storedPosition)) << ": its copy at" << ::quoted(entry.m_LogPosition)
               << "is stepped over";
    return true;
}

void CLogPoller::onChangeLogPage(quint64 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    const quint32 id = quint32(spaceID);
    KL_DEBUG << "onChangeLogPage " << spaceID << boolText(m_IgnoreMessages);
    if (m_SpacesWithError.contains(id))
        clearSpaceError(id);
    if (m_IgnoreMessages) {
        KL_WARNING << "Ignoring changeLogPage!";
        return;
    }
    const CLogSpaceEntry entry = m_ServerList.getSpaceEntry(id);
    if (entry.m_SpaceID == 0) {
        KL_CRITICAL << "Space-ID " << spaceID << " not longer avaiable!";
        return;
    }
    if (!entry.m_LogPosition.contains(QLatin1Char(':'))) {
        KL_CRITICAL << "onChangeLogPage not implemented for WebDAV!";
        return;
    }
    const QStringList parts = entry.m_LogPosition.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        KL_CRITICAL << "Wrong Log-Position: " << ::quoted(entry.m_LogPosition);
        return;
    }
    const QString newPosition = QString::number(parts.at(0).toULongLong() + 1) + QStringLiteral(":0");
    KL_DEBUG << "New Log Position: " << ::quoted(newPosition);
    bool stored = false;
    catchAndLog(CFailureLog("updateLogPositionForSpace failed.").describedBelow(), [&] {
        if (!getDB()->setSpaceLogPosition(id, newPosition)) {
            KL_CRITICAL << "updateLogPositionForSpace failed. SpaceID:" << spaceID;
            return;
        }
        stored = true;
        m_ServerList.setLogPosition(id, newPosition);
        if (m_ServerList.getSpaceEntry(id).m_SpaceID == 0) {
            KL_CRITICAL << "Space-ID " << spaceID << " not longer available!";
            return;
        }
        replaceCycleEntry(id);
    });
    // The messages of the next page would be counted on this one.
    if (!stored)
        refuseRestOfRead(id);
}

void CLogPoller::onLogFailed(quint64 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onLogFailed " << spaceID;
    m_ServerList.setSpaceFailed(quint32(spaceID));
    emit doLogFailed(spaceID);
}

void CLogPoller::onTimeOut(quint64 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onTimeOut " << spaceID;
    m_ServerList.setSpaceFailed(quint32(spaceID));
    m_ServerList.setServerReachable(quint32(spaceID), false);
    emit doLogTimeOut(spaceID);
}

void CLogPoller::onLogFailedInternal(quint64 spaceID, AProtocol::TInternalErrorType error)
{
    QMutexLocker lock(&m_Mutex);
    const quint32 id = quint32(spaceID);
    if (error == AProtocol::eMessageWaitForSlot) {
        if (m_WaitingForSlot) {
            // The entry is given up for good: this reader never gets that message.
            KL_WARNING << "Skip Slot!";
            onNewMessage(id, QString(), 33, QByteArray());
            emit doLogFinished(spaceID);
            m_WaitingForSlot = false;
            onPollLogs(false);
        } else {
            m_WaitingForSlot = true;
            m_ServerList.setPollAgain(id, true);
            KL_DEBUG << "Wait for Slot!";
            restartTimer(m_LogTimer, 60000, "m_LogTimer");
        }
        return;
    }
    if (error == AProtocol::eServerPanic) {
        m_ServerList.setSpaceDisabled(id);
        return;
    }
    if (error == AProtocol::eHostNotReachable)
        m_ServerList.setServerReachable(id, false);
    m_ServerList.setSpaceFailed(id);
    const int bit = statusBit(error);
    if (bit && !m_SpacesWithError.contains(id)) {
        m_SpacesWithError.append(id);
        if (m_ServerList.getSpaceEntry(id).m_ServerStatus == 0)
            m_ServerList.setServerStatus(id, bit);
    }
    emit doLogFailedInternal(spaceID, error);
}
