#pragma once

#include <QCryptographicHash>

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"

// The transfer object of a blob file: hands out blocks read through a 2 MiB
// read-ahead buffer with a running MD5 digest for uploads, and appends
// downloaded data to the file.
class CBlob : public CPrototype<CBlob, 0, ATransferObject, ATransferObject>
{
    Q_OBJECT

public:
    static constexpr qint64 kReadAhead = 2097152;

    CBlob();
    CBlob(const CBlob& other);
    ~CBlob() override;

    bool initialize() override { return true; }
    void doCleanup() override {}

    bool init(qint64 startPosition, const QString& path, qint64 size) override;
    void reset() override;
    void rollback() override;
    void getBuffer(qint64 blockSize, QByteArray& out) override;
    bool addToBuffer(const QByteArray& bytes) override;
    bool flush() override;
    bool isComplete(bool& restart) override;
    QByteArray getHash() override;
    void initHash() override;

protected:
    qint64 m_SavedPosition = 0;
    qint64 m_SeekPosInArray = 0;
    qint64 m_SavedSeekPosInArray = 0;
    QByteArray m_SavedBuffer;
    QCryptographicHash m_Digest;
};
