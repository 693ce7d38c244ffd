#pragma once

#include "ReaderWriter/HostServerCom/CBlob.h"

// One framed message of a KL2 server log. It reads and digests its file like
// a blob; a download keeps the frame in memory and, once it checks out
// (markers and checksum), writes only the payload to the file.
class CKL2Message : public CPrototype<CKL2Message, 3, CBlob, ATransferObject>
{
    Q_OBJECT

public:
    CKL2Message();
    CKL2Message(const CKL2Message& other);
    ~CKL2Message() override;

    bool init(qint64 startPosition, const QString& path, qint64 size) override;
    bool flush() override { return true; }
    // A frame that does not check out asks for a restart from the start
    // position, so that a retry fetches the same bytes again.
    bool isComplete(bool& restart) override;

    // Set for a message read from a page of a server log: the download then
    // checks the frame after every reply.
    void setCheckEachReply(bool check) { m_CheckEachReply = check; }
    bool getCheckEachReply() const { return m_CheckEachReply; }

private:
    qint64 m_StartPosition = 0;
    bool m_CheckEachReply = false;
};
