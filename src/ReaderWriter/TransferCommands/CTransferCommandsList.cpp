#include "ReaderWriter/TransferCommands/CTransferCommandsList.h"

TTransferCommandPtr CTransferCommandsList::getCommandByJobID(quint64 jobID) const
{
    for (const TTransferCommandPtr& command : m_Commands)
        if (command->getJobID() == jobID)
            return command;
    return {};
}

TTransferCommandPtr CTransferCommandsList::takeCommandByJobID(quint64 jobID)
{
    for (int i = 0; i < m_Commands.count(); ++i)
        if (m_Commands.at(i)->getJobID() == jobID)
            return m_Commands.takeAt(i);
    return {};
}

TTransferCommandPtr CTransferCommandsList::findByGlobalID(const QString& globalID) const
{
    for (const TTransferCommandPtr& command : m_Commands)
        if (command->getGlobalID() == globalID)
            return command;
    return {};
}

TTransferCommandPtr CTransferCommandsList::getFirstNotInTransfer()
{
    for (const TTransferCommandPtr& command : m_Commands) {
        if (command->isStartable() && command->getCommandType() != ATransferCommand::eSendMessages) {
            command->useRetry();
            return command;
        }
    }
    return {};
}

TTransferCommandPtr CTransferCommandsList::getFirstNotCanceled()
{
    for (int i = 0; i < m_Commands.count(); ++i) {
        const TTransferCommandPtr& command = m_Commands.at(i);
        if (command->isCanceled())
            continue;
        if (!command->isStartable())
            return {};
        if (command->getCommandType() == ATransferCommand::eSendMessages && i != 0)
            return {};
        command->useRetry();
        return command;
    }
    return {};
}

TTransferCommandPtr CTransferCommandsList::getFirstNotFailed()
{
    for (const TTransferCommandPtr& command : m_Commands) {
        if (command->isStartable() && !command->hasFailed()
            && command->getCommandType() != ATransferCommand::eSendMessages) {
            command->useRetry();
            return command;
        }
    }
    return {};
}

template <class TMatch>
QList<TTransferCommandPtr> CTransferCommandsList::removeMatching(TMatch match)
{
    QList<TTransferCommandPtr> aborted;
    for (int i = m_Commands.count() - 1; i >= 0; --i) {
        if (!match(*m_Commands.at(i)))
            continue;
        TTransferCommandPtr command = m_Commands.takeAt(i);
        if (command->isInTransfer()) {
            command->abort();
            aborted.append(command);
        }
    }
    return aborted;
}

QList<TTransferCommandPtr> CTransferCommandsList::takeCommandsByGlobalID(const QString& globalID)
{
    return removeMatching([&](const ATransferCommand& c) { return c.getGlobalID() == globalID; });
}

QList<TTransferCommandPtr> CTransferCommandsList::takeCommandsForSpace(quint32 spaceID)
{
    return removeMatching([&](const ATransferCommand& c) { return c.getSpaceID() == spaceID; });
}

QList<quint64> CTransferCommandsList::abortForSpace(quint32 spaceID)
{
    QList<quint64> jobIDs;
    for (const TTransferCommandPtr& command : m_Commands) {
        if (command->getSpaceID() != spaceID)
            continue;
        if (command->isInTransfer()) {
            command->abort();
            jobIDs.append(command->getJobID());
        }
        command->setInTransfer(false);
        command->setCanceled(true);
    }
    return jobIDs;
}

void CTransferCommandsList::resetForSpace(quint32 spaceID)
{
    for (const TTransferCommandPtr& command : m_Commands) {
        if (command->getSpaceID() != spaceID)
            continue;
        command->setCanceled(false);
        command->setRetries(-1);
    }
}

void CTransferCommandsList::setOnHoldForSpace(quint32 spaceID, bool hold, const QStringList& keepActive)
{
    for (const TTransferCommandPtr& command : m_Commands)
        if (command->getSpaceID() == spaceID)
            command->setOnHold(keepActive.contains(command->getGlobalID()) ? false : hold);
}

void CTransferCommandsList::getGlobalIDsForSpace(quint32 spaceID, QStringList& out) const
{
    for (const TTransferCommandPtr& command : m_Commands)
        if (command->getSpaceID() == spaceID)
            out.append(command->getGlobalID());
}

void CTransferCommandsList::resetAll()
{
    for (const TTransferCommandPtr& command : m_Commands) {
        command->setFailed(false);
        command->setRetries(-1);
    }
}

void CTransferCommandsList::endPauses()
{
    for (const TTransferCommandPtr& command : m_Commands)
        command->setRetryAt(0);
}

qint64 CTransferCommandsList::nextRetryAt() const
{
    qint64 next = 0;
    for (const TTransferCommandPtr& command : m_Commands)
        if (command->isPausing() && (next == 0 || command->getRetryAt() < next))
            next = command->getRetryAt();
    return next;
}

void CTransferCommandsList::clear()
{
    for (const TTransferCommandPtr& command : m_Commands)
        if (command->isInTransfer())
            command->abort();
    m_Commands.clear();
}
