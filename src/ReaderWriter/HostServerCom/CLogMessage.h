#pragma once

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// One message file whose first reply begins with a short text header
// ("version,state,length;"); the content is kept in memory and written once
// it is complete.
class CLogMessage : public CPrototype<CLogMessage, 2, ATransferObject, ATransferObject>
{
    Q_OBJECT

public:
    CLogMessage();
    CLogMessage(const CLogMessage& other);
    ~CLogMessage() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    bool init(qint64 startPosition, const QString& path, qint64 size) override;
    void reset() override {}
    void rollback() override {}
    // The header of the first reply.
    void getBuffer(qint64 blockSize, QByteArray& out) override;
    bool addToBuffer(const QByteArray& bytes) override;
    bool flush() override { return true; }
    bool isComplete(bool& restart) override;
    QByteArray getHash() override { return QByteArray(); }

    QByteArray getHeader() const { return m_Header; }

private:
    QByteArray m_Header;
};
