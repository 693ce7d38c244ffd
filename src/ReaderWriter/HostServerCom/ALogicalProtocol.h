#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/APrototypeBase.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"

class ATransferObject;
class CDBSpaceModelAPI;
class ITransferData;

// Knows how the message log of one space is laid out on one kind of depot and
// drives one physical protocol and one transfer object through a single job:
// reading what is new in the log (get log) or appending one message package
// (put log). Made by number (the key equals the space URL's type), initialised
// once, driven by one transfer operation and deleted with it. It owns its
// physical protocol and transfer object.
class ALogicalProtocol : public QObject, public APrototypeBase
{
    Q_OBJECT

public:
    ALogicalProtocol();
    // A copy starts like a new object; only the prototype part is copied.
    ALogicalProtocol(const ALogicalProtocol& other);
    ~ALogicalProtocol() override;

    // logCount: the page or part to read, or "last"; globalID: the message to
    // append (empty for a read); jobID: echoed by every signal; transferID:
    // the outgoing transfer row; db: the owner thread's database object, or null.
    virtual void init(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                      const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID,
                      quint64 transferID, CDBSpaceModelAPI* db) = 0;
    virtual void abort() = 0;
    virtual void getLog() = 0;
    virtual void putLog() = 0;
    virtual void reset() = 0;
    virtual bool isDAV() const = 0;

    static bool connectProtocol(ALogicalProtocol* logicalProtocol, AProtocol* protocol);
    static bool connectTransferObject(ALogicalProtocol* logicalProtocol, ATransferObject* transferObject);

signals:
    void doTimeOut(quint64 jobID);
    void doProxyAuthenticationFailed();
    void doTransferProgress(quint64 jobID, qint64 done, qint64 total);
    void doTransferFailedInternal(quint64 jobID, AProtocol::TInternalErrorType error);
    void doTransferFinished(quint64 jobID);
    void doTransferFailed(quint64 jobID);
    void doNextTransfer(bool noNewData);
    void doNewMessage(quint32 id, QString fileName, quint64 length, QByteArray globalID);
    void doChangeLogPage(quint64 jobID);
    void doShowInBrowser(QString url);
    void doCorrectRestoreID(quint64 jobID, quint64 restoreID, quint64 lastLogPage, quint64 logOffset);

public slots:
    // The reply slots release the data they receive, also where a protocol
    // has nothing to do with it.
    virtual void onLoginSuccessful(ITransferData* data);
    virtual void onFinished(ITransferData* data);
    virtual void onUploadFinished(ITransferData* data);
    virtual void onMoveFinished() {}
    virtual void onInternalError(AProtocol::TInternalErrorType /*error*/) {}
    virtual void onErrorReadingSource() {}
    virtual void onErrorWritingDestination() {}
    virtual void onTimeOut() {}
    virtual void onWaitForSlot() {}
    virtual void onDamaged() {}
};
