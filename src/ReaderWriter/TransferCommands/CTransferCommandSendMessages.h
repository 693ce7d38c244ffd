#pragma once

#include <QMap>
#include <QString>

#include "ReaderWriter/TransferCommands/ATransferCommand.h"

class CPutLog;

// A message package to append to the space's server log. It must go out in
// the order it was built, so the queues hand it out only at the head of its
// space's list.
class CTransferCommandSendMessages : public ATransferCommand
{
    Q_OBJECT

public:
    CTransferCommandSendMessages() = default;
    // The blobs of the package are not copied: the copy stands for the log
    // append alone.
    CTransferCommandSendMessages(const CTransferCommandSendMessages& other);

    int getCommandType() const override { return eSendMessages; }
    void start() override;
    // The append may already have reached the log: the command stays in
    // transfer until its outcome is known.
    void abort() override;
    void reset() override;
    bool hasOperationCapability() override { return false; }

    quint32 getEventCount() const { return m_EventCount; }
    void setEventCount(quint32 count) { m_EventCount = count; }
    // The package's blobs by archive path, true for those inside the package
    // (in path order, which is the order the package file holds them in).
    QMap<QString, bool>& getBlobs() { return m_Blobs; }
    const QMap<QString, bool>& getBlobs() const { return m_Blobs; }
    void insertBlob(const QString& path, bool embedded) { m_Blobs.insert(path, embedded); }
    CPutLog* getPutLog() const;
    void setPutLog(CPutLog* putLog);

private:
    QMap<QString, bool> m_Blobs;
    quint32 m_EventCount = 0;
};
