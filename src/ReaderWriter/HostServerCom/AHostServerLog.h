#pragma once

#include <QByteArray>
#include <QString>

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"

class CHostServerTransferData;

// What the two host-server log layouts share: the parts of one job, its
// failure and time-out endings, the page URLs, the answer to a page that is
// missing, and the look for an append whose answer never came (an append that
// timed out may or may not have been stored, and appending it again would put
// the message into the log twice).
class AHostServerLog : public ALogicalProtocol
{
    Q_OBJECT

public:
    // Beyond this offset a reader that misses its page twice renames the last page.
    static constexpr quint64 kRotationOffset = 8388608;

    ~AHostServerLog() override;

    void abort() override;
    bool isDAV() const override;

    CTransferUrl2 getLogURL(const QString& logCount) const;

public slots:
    void onErrorReadingSource() override;
    void onErrorWritingDestination() override;
    void onTimeOut() override;
    void onWaitForSlot() override;
    void onDamaged() override;

protected:
    // What a job that stops (abort, time-out, refused request) does with the
    // data its transfer object has taken so far.
    enum TStopRule
    {
        eKeepTransferObject,
        eRollBackTransferObject
    };
    // How the object lets go of its protocol and transfer object.
    enum TRelease
    {
        eDeleteNow,
        eDeleteLater
    };
    // Whether the tail of the last page holds the entry of the unanswered append.
    using TTailHolds = bool (*)(const QByteArray& tail, const QByteArray& entry);

    explicit AHostServerLog(TStopRule stopRule);
    AHostServerLog(const AHostServerLog& other);

    // Stores the parts of the job and connects its protocol and transfer object.
    void initJob(AProtocol* protocol, ATransferObject* transferObject, const CTransferUrl2& spaceUrl,
                 const QString& logCount, const QString& globalID, quint64 blockSize, quint64 jobID);
    void releasePart(QObject* part, TRelease release);

    // Ends a job whose next step cannot be taken, so that its owner never waits in vain.
    void endWithFailure();
    // Answers what every step answers alike: a look for the append that finds
    // no last page (the entry cannot be there) and a refused request (the job
    // stops); false for a page that is missing, which each step answers itself.
    bool settleInternalError(AProtocol::TInternalErrorType error);
    // The URL of a page; false (the job ended) when there is none.
    bool checkedLogURL(const QString& logCount, CTransferUrl2& url, const char* condition);
    // The next block of the page from where the transfer object stands.
    void requestBlock(const CTransferUrl2& url);
    // The numbered page read once more from where the job started: it may have
    // been closed while the last page was read.
    void readPageAgain(const CTransferUrl2& url);
    // A page that is missing as well after the last page was asked for: the last
    // page is renamed beyond the rotation offset, else there is nothing new
    // (true); false when the data read before the miss is to be consumed.
    bool endMissedPage();
    // The reply of a host-server request; null (released, the job ended) when
    // it is of another kind.
    CHostServerTransferData* hostServerReply(ITransferData* data);
    // The length a reply names; false (the job ended) when it is no number.
    bool parsedLength(const QByteArray& text, quint64& length);
    // The request that follows a reply: its session and the key code for the next step.
    CHostServerTransferData* nextRequest(const QByteArray& session, const QByteArray& replyKeyCode) const;
    // A message file beside the transfer object's file.
    QString messageFilePath(const QString& name) const;

    // First the length of the last page, then its tail; a stored append ends
    // the job, else it is sent again.
    void onAppendCheckReply(const QByteArray& body, const QByteArray& lengthText, const QByteArray& entry,
                            const CTransferUrl2& lastPage, TTailHolds holds);
    void appendAfterCheck();

    AProtocol* m_Protocol = nullptr;
    ATransferObject* m_TransferObject = nullptr;
    CTransferUrl2 m_SpaceURL;
    QString m_LogCount;
    QString m_GlobalID;
    quint64 m_BlockSize = 0;
    quint64 m_JobID = 0;
    bool m_Aborted = false;
    bool m_Failed = false;
    bool m_ReadingLastLog = false;
    bool m_ReplaceBuffer = false;
    bool m_MoveRequested = false;
    bool m_Appending = false;
    quint64 m_StartPosition = 0;
    quint64 m_Received = 0;
    // The append was sent and not answered yet; one that timed out is not
    // known to be stored, and the next start looks before it appends again.
    bool m_AppendSent = false;
    bool m_AppendUnknown = false;
    bool m_CheckingAppend = false;
    int m_CheckStage = 0;

private:
    TStopRule m_StopRule;
};
