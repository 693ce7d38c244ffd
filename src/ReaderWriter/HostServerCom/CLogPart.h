#pragma once

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// Log data held in memory while a log is read, appended to a local file on
// flush; also the destination of the message files a log read fetches.
class CLogPart : public CPrototype<CLogPart, 1, ATransferObject, ATransferObject>
{
    Q_OBJECT

public:
    CLogPart();
    CLogPart(const CLogPart& other);
    ~CLogPart() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    bool init(qint64 startPosition, const QString& path, qint64 size) override;
    void reset() override;
    void rollback() override {}
    // Everything buffered, whatever the block size; the position stays.
    void getBuffer(qint64 blockSize, QByteArray& out) override;
    bool addToBuffer(const QByteArray& bytes) override;
    bool flush() override;
    bool isComplete(bool& restart) override;
    QByteArray getHash() override { return QByteArray(); }
};
