#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"

class AClientMessage;
class AEvent;
class CBlobConverter;
class CDBAPI;
class CFSOperations;
class CTransferCommandSendMessages;
class CTransferCommandUploadBlob;
class ITransferMessageListener;

// Packs the outgoing events of one space into message packages and hands
// them, with the blobs too large to travel inside, to the job manager. An
// outgoing row leaves the table only in the transaction that records its
// package (and the package's separate blobs) in the upload queue, so a
// failed build, a crash or a refused write never loses a change: the rows go
// back to waiting and a later pass builds them again.
class CMessageBuilder : public QObject
{
    Q_OBJECT

public:
    // Upload queue rows: the kind every upload has and the waiting state.
    static constexpr quint32 kTransferOutType = 42;
    static constexpr quint32 kTransferOutWaiting = 42;
    // A pass takes at most this many new rows; the rest waits for later passes.
    static constexpr int kRowsPerPass = 500;
    // An event that failed this many passes is passed over (its row kept);
    // a package that failed as often waits for the space's next events or
    // the next start.
    static constexpr int kMaxBuildAttempts = 5;

    CMessageBuilder(quint32 maxBlobKiB, quint32 maxPackageKiB, ITransferMessageListener* listener,
                    QObject* parent = nullptr);
    ~CMessageBuilder() override;

    // One pass over the space; everything it makes leaves through the signals
    // and the database.
    void start(quint32 iSpaceID);
    void setStopped();
    bool isStopped() const { return m_Stopped.loadAcquire() != 0; }

    // The pause before a pass reads the table, during which a stop request
    // ends the pass at once (tests and measurements shorten it).
    static void setStartDelayMs(int ms);

    // ---- rules, kept pure so that they can be checked alone ---------------------------------------------
    // A size in KiB as the archiver stores it: 0, 1 below 1024 bytes, else rounded down.
    static quint64 kibOfBytes(qint64 bytes);
    // Whether a blob of blobKiB still fits into a package estimated at packageKiB.
    static bool fitsInPackage(quint64 blobKiB, quint64 packageKiB, quint32 maxBlobKiB, quint32 maxPackageKiB);
    // The 31 characters of a package name from the clock, a random value in
    // [0, 1] and the counter value after the increment.
    static QString packageName(quint64 msecsSinceEpoch, double random, quint32 counter);

signals:
    void notifyBlobReady(QSharedPointer<CTransferCommandUploadBlob> command);
    void notifyMessageReady(QSharedPointer<CTransferCommandSendMessages> command);

protected:
    // The pass's own database object (its connection is named after the
    // thread) and the file operations; tests hand in failing ones.
    virtual CDBAPI* createDBAPI();
    virtual CFSOperations* createFSOperations();
    // The whole archive file of a blob that travels inside a package.
    virtual bool readEmbeddedBlob(const QString& path, QByteArray& bytes);

private:
    // What one message turned out to be once prepared.
    enum EPrepared
    {
        ePacked,
        eNoMessage,
        eFailed
    };

    void reset();
    void initBuilder();
    void generateMessageName();
    AClientMessage* createMessage(AEvent* event);
    EPrepared prepareMessage(AEvent* event, AClientMessage*& message);
    bool updateToGlobalIDinDB(AClientMessage* newMessage);
    bool moveBlobToArchiv(AClientMessage* newMessage);
    bool updateArchivedFlag(AClientMessage* newMessage);
    bool isSmallBlob(AClientMessage* newMessage);
    void convertVersionLists(AClientMessage* newMessage);
    QSharedPointer<CTransferCommandUploadBlob> createUploadBlobCommand(AClientMessage* newMessage);
    // Closes the open package: writes its file and records it; false when it
    // could not be made, its rows then wait again.
    bool sendMessages();
    QSharedPointer<CTransferCommandSendMessages> createSendMessagesCommand();
    void addBlobsToCommand(CTransferCommandSendMessages& command);
    bool generateTransferFile(quint32 spaceID, CTransferCommandSendMessages& command);
    bool recordPackage(CTransferCommandSendMessages& command);
    // The rows of the failed package and of every event not yet packed go back
    // to waiting, unless they have failed too often.
    void releaseRows(quint32 fromRowID);
    // Failed builds of a row (or of a package, by its first row), shared by
    // the builders of every thread.
    static int attemptsOf(quint32 rowID);
    static int countAttempt(quint32 rowID);
    void deleteMessages();
    void dropEvents();
    QString archivePath(const QString& blobID);
    QString lookUpFileID(quint32 localFileID, bool& ok);
    QString lookUpVersionID(quint32 localVersionID, bool& ok);

    CDBAPI* getDBAPI();
    CFSOperations* getFSOperations();

    QMutex m_Mutex;
    quint32 m_SpaceID = 0;
    QString m_GlobalSpaceID;
    QString m_MessageName;
    quint32 m_NameCounter = 0;
    quint32 m_MessageNumber = 0;
    quint32 m_MaxBlobKiB;
    quint32 m_MaxPackageKiB;
    quint32 m_PackageKiB = 0;
    quint32 m_MessageCount = 0;
    CDBAPI* m_DBAPI = nullptr;
    CFSOperations* m_FSOperations = nullptr;
    CBlobConverter* m_BlobConverter = nullptr;
    ASerializeFactory m_SerializeFactory;
    QList<AEvent*> m_Events;
    QList<quint32> m_EventIDs;
    // Row of the first event of the open package.
    quint32 m_PackageFirstRowID = 0;
    QHash<QString, bool> m_Blobs;
    QList<QSharedPointer<CTransferCommandUploadBlob>> m_ExternalBlobs;
    QList<AClientMessage*> m_Messages;
    // Archive name the blob of the message being prepared had before, when an
    // earlier pass had already named it.
    QString m_EarlierBlobID;
    QAtomicInt m_Stopped {0};
};
