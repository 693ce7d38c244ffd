#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "ReaderWriter/HostServerCom/AProtocol.h"

// One unit of work against a depot: read a log, append to it, delete,
// download or upload one object. The owner starts it with processObject and
// learns the outcome only from its signals, each carrying the job id the
// owner gave it. An operation owns its protocol object.
class ITransfer : public QObject
{
    Q_OBJECT

public:
    ITransfer();
    ~ITransfer() override;

    virtual void processObject() = 0;
    virtual void abort() = 0;
    virtual void reset() = 0;
    // Whether starting throws away what was already transferred.
    virtual bool removesSourceOnStart() const { return false; }
    virtual bool isDAV() const = 0;

signals:
    void doTimeOut(quint64 jobID);
    void doProxyAuthenticationFailed();
    void doTransferProgress(quint64 jobID, qint64 done, qint64 total);
    void doTransferFailedInternal(quint64 jobID, AProtocol::TInternalErrorType error);
    void doTransferFinished(quint64 jobID);
    void doTransferFailed(quint64 jobID);
    void doShowInBrowser(QString url);
    void doNextTransfer(bool noNewData);
    void doNewMessage(quint32 id, QString fileName, quint64 length, QByteArray globalID);
    void doChangeLogPage(quint64 jobID);
    void doCorrectRestoreID(quint64 jobID, quint64 restoreID, quint64 logNumber, quint64 logPosition);
};
