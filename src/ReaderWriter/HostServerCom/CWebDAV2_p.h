#pragma once

// The request steps and stages of CWebDAV2's chains. Private to the engine;
// its tests include it to judge the reply rules on their own.

#include <QFinalState>
#include <QState>
#include <QTimer>

#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "ReaderWriter/HostServerCom/CWebDavStep.h"
#include "threading/assertions/assertion.h"

// How a step judges a reply.
enum class EWebDavReplyRule
{
    eDefault,
    eGet,
    eMove,
    eDelete,
    eExists,
    eLogPosition
};

enum class EWebDavOutcome
{
    eSucceeded,
    eError,
    eFatal,
    eNotFound,
    eMissing
};

struct CWebDavVerdict
{
    EWebDavOutcome m_Outcome;
    // Whether the outcome draws on the step's retry budget.
    bool m_Counted;
};

CWebDavVerdict judgeWebDavReply(EWebDavReplyRule rule, bool error, int networkError, int httpStatus);

class CWebDavTransferStep : public CWebDavStep
{
    Q_OBJECT

public:
    CWebDavTransferStep(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);

    virtual void resetRetries() { m_Retries = 3; }
    int retriesLeft() const { return m_Retries; }

signals:
    void succeeded();
    void error();
    void fatal();

protected:
    void onEntry(QEvent* event) override;
    virtual void startRequest() = 0;
    void onFinished(bool error) override;

    // Emits through the budget: fatal() instead once it is spent.
    void counted(void (CWebDavTransferStep::*signal)());
    template <class T>
    void countedOwn(void (T::*signal)())
    {
        if (m_Retries-- <= 0)
            emit fatal();
        else
            emit(static_cast<T*>(this)->*signal)();
    }
    // For outcomes found while the request is being made: the machine hears
    // them once the step has been entered completely.
    void countedLater(void (CWebDavTransferStep::*signal)());
    void emitVerdict(const CWebDavVerdict& verdict);
    virtual void emitNotFound(bool /*counted*/) { counted(&CWebDavTransferStep::error); }
    virtual void emitMissing() { counted(&CWebDavTransferStep::error); }
    EWebDavReplyRule m_Rule = EWebDavReplyRule::eDefault;

    int m_Retries = 3;
    CWebDAV2* m_Dav;
    int m_PathIndex;
};

class CWebDavGet : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavGet(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
protected:
    void startRequest() override;
};

class CWebDavPut : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavPut(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
protected:
    void startRequest() override;
    void onFinished(bool error) override;
};

class CWebDavMove : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavMove(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
    void resetRetries() override { m_Retries = 6; }
protected:
    void startRequest() override;
};

class CWebDavMkCol : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavMkCol(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, int levels, QState* parent);
signals:
    // The folder may be being made by another writer at this moment.
    void retry();
protected:
    void startRequest() override;
    void onFinished(bool error) override;
private:
    int m_Levels;
};

class CWebDavDelete : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavDelete(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
signals:
    void notFound();
protected:
    void startRequest() override;
    void emitNotFound(bool counted) override;
};

class CWebDavExists : public CWebDavTransferStep
{
    Q_OBJECT
public:
    // untilGone: the step asks whether a deleted resource is gone; each
    // answer that it is still there draws on the budget, so that a server
    // that keeps listing it cannot hold the request for ever.
    CWebDavExists(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent,
                  bool untilGone = false);
signals:
    void notFound();
protected:
    void startRequest() override;
    void onFinished(bool error) override;
    void emitNotFound(bool counted) override;
private:
    bool m_UntilGone;
};

class CWebDavCheckHeader : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavCheckHeader(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
signals:
    // The first bytes read back differ from what was sent.
    void mismatch();
protected:
    void startRequest() override;
    void onFinished(bool error) override;
};

class CWebDavGetBlob : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavGetBlob(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
signals:
    void retry();
protected:
    void startRequest() override;
    void onFinished(bool error) override;
private:
    void restart();
    CWebDAVImpl::CDownloadRange m_Sent;
    qint64 m_SizeBefore = 0;
};

class CWebDavParentFolderExists : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavParentFolderExists(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
protected:
    void startRequest() override;
};

class CWebDavPostMultipart : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavPostMultipart(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
protected:
    void startRequest() override;
};

class CWebDavUpdateLogPos : public CWebDavTransferStep
{
    Q_OBJECT
public:
    CWebDavUpdateLogPos(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent);
signals:
    void missing();
    void logPageIncremented();
protected:
    void startRequest() override;
    void onFinished(bool error) override;
    void emitMissing() override;
};

// A group of states with outcome signals of its own, told by the final
// state that is reached.
class CWebDavTransferStage : public QState
{
    Q_OBJECT
public:
    explicit CWebDavTransferStage(QState* parent);
    virtual void reset();

signals:
    void succeeded();
    void error();
    void fatal();
    void created();

protected:
    QFinalState* addFinal(void (CWebDavTransferStage::*signal)());
    QFinalState* m_Succeeded = nullptr;
    QFinalState* m_Error = nullptr;
    QFinalState* m_Fatal = nullptr;
};

class CWebDavSleepStage : public CWebDavTransferStage
{
    Q_OBJECT
public:
    CWebDavSleepStage(int delay, QState* parent);
    void reset() override;
    int count() const { return m_Count; }
    // The wait the next entry will start.
    int nextWait() const { return m_Count * m_Count * m_Delay; }
protected:
    void onEntry(QEvent* event) override;
    void onExit(QEvent* event) override;
private:
    QTimer m_Timer;
    int m_Count = 0;
    int m_Delay;
};

class CWebDavCheckUploadStage : public CWebDavTransferStage
{
    Q_OBJECT
public:
    CWebDavCheckUploadStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav, QState* parent);
private slots:
    void onPropfindFinished();
private:
    CWebDAV2* m_Dav;
};

class CWebDavDeleteStage : public CWebDavTransferStage
{
    Q_OBJECT
public:
    CWebDavDeleteStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav, QState* parent);
};

class CWebDavCheckFolderStage : public CWebDavTransferStage
{
    Q_OBJECT
public:
    CWebDavCheckFolderStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav, int levels,
                            QState* parent);
};

class CWebDavEndOfLogStage : public CWebDavTransferStage
{
    Q_OBJECT
public:
    CWebDavEndOfLogStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav, QState* parent);
};

// addTransition with its result checked: a chain that cannot be built is a
// programming error.
template <class Sender, class Signal>
void addWebDavTransition(QState* from, const Sender* sender, Signal signal, QAbstractState* to)
{
    if (!from->addTransition(sender, signal, to))
        klThrowAssert("ok", __FILE__, __LINE__);
}
