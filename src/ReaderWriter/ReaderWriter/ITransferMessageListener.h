#pragma once

#include <QSharedPointer>

class QObject;
class CTransferCommandSendMessages;
class CTransferCommandUploadBlob;

// How the message builder hands its prepared uploads to the job manager.
class ITransferMessageListener
{
public:
    virtual ~ITransferMessageListener() = default;
    virtual QObject* getQObject() { return nullptr; }
    virtual void onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob> command) = 0;
    virtual void onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages> command) = 0;
};
