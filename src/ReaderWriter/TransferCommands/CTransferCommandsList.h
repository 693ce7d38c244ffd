#pragma once

#include <QList>
#include <QStringList>

#include "ReaderWriter/TransferCommands/ATransferCommand.h"

// The commands of one queue in the order they were queued. It has no lock:
// its owner guards it.
class CTransferCommandsList
{
public:
    virtual ~CTransferCommandsList() = default;

    int count() const { return m_Commands.count(); }
    // Returns the new count.
    int append(const TTransferCommandPtr& command)
    {
        m_Commands.append(command);
        return m_Commands.count();
    }
    // Null for an index outside the list.
    TTransferCommandPtr at(int index) const
    {
        return index >= 0 && index < m_Commands.count() ? m_Commands.at(index) : TTransferCommandPtr();
    }
    QList<TTransferCommandPtr> commands() const { return m_Commands; }

    TTransferCommandPtr getCommandByJobID(quint64 jobID) const;
    TTransferCommandPtr takeCommandByJobID(quint64 jobID);
    TTransferCommandPtr findByGlobalID(const QString& globalID) const;

    // Selections: each lowers the found command's retries when positive.
    // A message package only ever leaves through getFirstNotCanceled, so that
    // the packages of a space reach its log in order.
    TTransferCommandPtr getFirstNotInTransfer();
    TTransferCommandPtr getFirstNotCanceled();
    TTransferCommandPtr getFirstNotFailed();

    // Removals return the commands that were running and have been aborted.
    QList<TTransferCommandPtr> takeCommandsByGlobalID(const QString& globalID);
    QList<TTransferCommandPtr> takeCommandsForSpace(quint32 spaceID);
    // Returns the job ids of the aborted ones; all of the space are canceled.
    QList<quint64> abortForSpace(quint32 spaceID);
    void resetForSpace(quint32 spaceID);
    void setOnHoldForSpace(quint32 spaceID, bool hold, const QStringList& keepActive);
    void getGlobalIDsForSpace(quint32 spaceID, QStringList& out) const;
    void resetAll();
    // Ends every rest after a failure: the user asked for the transfers now.
    void endPauses();
    // The earliest retry time of a resting command, 0 when none rests.
    qint64 nextRetryAt() const;
    void clear();

private:
    template <class TMatch>
    QList<TTransferCommandPtr> removeMatching(TMatch match);

    QList<TTransferCommandPtr> m_Commands;
};
