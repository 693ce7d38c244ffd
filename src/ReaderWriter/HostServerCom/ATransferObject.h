#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "ReaderWriter/HostServerCom/APrototypeBase.h"

// The local end of one transfer: the file read block by block for an upload,
// or the file or memory buffer a download fills. Made by number through the
// factory of ATransferObject, prepared with init and driven by one transfer
// operation in its owner's thread.
class ATransferObject : public QObject, public APrototypeBase
{
    Q_OBJECT

public:
    ATransferObject();
    // A copy starts like a new object; only the prototype part is copied.
    ATransferObject(const ATransferObject& other);
    ~ATransferObject() override;

    virtual bool init(qint64 startPosition, const QString& path, qint64 size) = 0;
    virtual void reset() = 0;
    // Back to the state before the last getBuffer.
    virtual void rollback() = 0;
    virtual qint64 getPosition() const { return m_Position; }
    virtual qint64 getSize() const { return m_Size; }
    virtual QString getFilePath() const { return m_Path; }
    virtual void getBuffer(qint64 blockSize, QByteArray& out) = 0;
    virtual void setSize(qint64 size) { m_Size = size; }
    virtual bool addToBuffer(const QByteArray& bytes) = 0;
    virtual bool flush() = 0;
    // Whether the transfer is complete; restart asks the caller to remove the
    // local data and begin again.
    virtual bool isComplete(bool& restart) = 0;
    virtual QByteArray getHash() = 0;
    virtual bool isAtEnd() const { return m_Position == m_Size; }
    virtual void initHash() {}
    // The file opened for reading (an upload source); null when it does not open.
    virtual QSharedPointer<QIODevice> getSource();
    // True when no file is left at the path.
    virtual bool removeOnSource();

signals:
    void doErrorReadingSource();
    void doErrorWritingDestination();
    void doWaitForSlot();
    void doDamaged();
    void doParseError();

protected:
    // Creates the folder of the path when missing; false (reported) when it cannot.
    bool makeFolderOfPath();
    // Replaces the file at the path by the bytes; false (reported) on failure.
    bool writeWholeFile(const QByteArray& bytes);
    // Appends the buffer to the file and empties it; false (reported where the
    // file does not open) when not all of it was written.
    bool appendBufferToFile();
    // The size of the file at the path (0 when there is none); one larger than
    // expected asks for a restart and drops what is buffered.
    qint64 sizeOnDisk(bool& restart);

    QString m_Path;
    qint64 m_Position = 0;
    qint64 m_Size = 0;
    QByteArray m_Buffer;
};
