#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "KL2DataModules/CRightMap.h"
#include "ReaderWriter/DownloadTransfer/CSpaceEntryBuffer.h"

class AClientMessage;
class AEvent;
class CBlobConverter;
class CDBSpaceModelAPI;
class QFileInfo;

// Turns downloaded message packages into stored incoming events: it reads and
// decrypts a package of a space's log, stores every event it carries in the
// incoming-event table and announces it, writes the blobs that travel inside
// the package into the archive, settles a pending join of the space, and then
// deletes the file and its queue row, or keeps both for a later attempt. It
// also restores single blobs from a package and closes the bookkeeping of
// uploaded packages.
//
// The events of one package are stored in one transaction and announced only
// after it committed, so that a package that fails half-way is kept whole for
// the next attempt and nothing of it is stored or announced twice. A damaged
// package (one that reading again cannot mend) is set aside whole, never stored
// with a message missing; a package of a newer format waits for an update.
//
// Lives in its own thread (CDownLoadMessageThread) with its own database
// connection; its slots arrive as queued calls.
class CDownLoadMessageListener : public QObject
{
    Q_OBJECT

public:
    // Results of reading one package.
    enum TPackageResult
    {
        eHandled = 1,
        eDropped = 2,
        eKept = 3,
        // The thread was asked to stop: file and row stay as they are, read again at the next start.
        eStopped = 4,
        // The package is damaged: it is set aside (transferIn/<space>/damaged/) and its row
        // dropped, and the space goes on with its next package.
        eSetAside = 5
    };

    CDownLoadMessageListener();
    ~CDownLoadMessageListener() override;

    QSet<quint32> getExcludeList() const;
    // The database object, made on first use in the calling (the listener's) thread.
    CDBSpaceModelAPI* getDBSpaceModelAPI();
    // Adds the space to the exclude list and always reports it as needing a newer reader.
    void addToExcludeList(quint32 spaceID);

signals:
    void doNewEvent(AEvent* event);
    void doNewEventForHistory(AEvent* event);
    void doNewBlobInProgress(quint32 rowID, quint32 spaceID, QString globalID, QString fileName, qint64 position,
                             quint32 state);
    void doReadyToJoinSpace(quint32 spaceID, CRightMap::ERightFlags rights, QString globalUserID);
    void doSpaceNotAllowedToJoin(quint32 spaceID);
    void fatalParserVersion(quint32 spaceID);
    void doDownLoadBlob(quint32 spaceID, QString globalID, QString fileName, qint64 size);
    void doEventInStarted(quint32 classCode);

public slots:
    void onNewMessageFile(quint32 rowID, quint32 spaceID, QString fileName, bool restore);
    void onMessageFileUploaded(quint32 rowID, quint32 spaceID, QString fileName);
    // Rebuilds the exclude list and reads again the packages that were kept for
    // a later attempt in spaces that are not excluded.
    void onInitExcludeList();
    void onTermination();

private:
    // What a package announces once its transaction committed.
    struct TPending
    {
        std::function<void()> emitSignal;
        std::function<void()> drop;
    };
    enum TBlobResult
    {
        eBlobStored,
        // The message is refused (its blob id is no safe name) and skipped.
        eBlobFailed,
        // Not stored now: the package is kept for a later attempt.
        eBlobNotStored,
        // The message cannot bring its content from this package (the blob is
        // missing or of another size, the event cannot carry one).
        eBlobDamaged
    };
    enum TMessageResult
    {
        eMessageHandled,
        // The event could not be stored now: the package is kept for a later attempt.
        eMessageNotStored,
        // The message cannot be handled from this package ever: it is set aside.
        eMessageDamaged
    };

    int extractVersionFromMessage(const QString& wantedID, const QString& fileName, quint32 spaceID, quint32 rowID);
    int handlePackageMessages(QList<AClientMessage*> messages, const QString& creator, quint32 spaceID,
                              QMap<QString, QByteArray>& blobs, quint32 rowID);
    void processRestoreBlobs(const QList<AClientMessage*>& messages, const QString& wantedID, quint32 spaceID,
                             QMap<QString, QByteArray>& blobs);
    TMessageResult handleMessage(AClientMessage* message, quint32 spaceID, QMap<QString, QByteArray>& blobs,
                                 quint32 rowID);
    static TMessageResult stored(bool storedEvent);
    TBlobResult handleBlobs(AClientMessage* message, quint32 spaceID, QMap<QString, QByteArray>& blobs,
                            quint32 rowID);
    bool storeEvent(AEvent* event);
    bool insertEventIntoEventInAndEmit(AEvent* event);
    bool createDownladFinishedEventAndEmit(const QString& versionID, quint32 spaceID);
    void markerDecision(quint32 spaceID, unsigned int rights, const QByteArray& markerID);
    bool createSpaceEntryBuffer(quint32 spaceID);
    bool decrypt(const QByteArray& body, const QByteArray& key, QByteArray& plainBody);

    void emitHeld(void (CDownLoadMessageListener::*signal)(AEvent*), const char* signature, AEvent* event);
    void announce(std::function<void()> emitSignal, std::function<void()> drop = {});
    // Stores what the body does in one transaction and sends the signals it
    // announces only once that is committed; the body answers whether to commit.
    bool storeInOneTransaction(const std::function<bool()>& body);
    void dropPending();

    static bool writeBlobToArchive(const QFileInfo& archiveFile, const QByteArray& blob);
    void updateInDB(quint32 spaceID, quint32 rowID, int status);
    bool removeDataBaseEntryTransferIn(quint32 spaceID, quint32 rowID);
    bool removeDataBaseEntryTransferOut(quint32 spaceID, quint32 rowID);
    void setAside(quint32 spaceID, const QString& fileName);
    void removeTransferFile(const QString& path);
    QString transferFilePath(quint32 spaceID, const QString& fileName) const;
    bool isJoining(quint32 spaceID) const { return m_JoinBuffers.contains(spaceID); }
    // Whether the package's creator may speak in the space: this device, a
    // device of the space as the database knows it, or one that announces
    // its joining in the package (remembered until its row is stored).
    // Throws what the database throws.
    bool isMemberDevice(const QString& creator, quint32 spaceID, const QList<AClientMessage*>& messages);
    QHash<quint32, QSet<QString>> m_AnnouncedDevices;

    QMutex m_Mutex;
    CDBSpaceModelAPI* m_DBSpaceModelAPI = nullptr;
    QHash<QString, quint32> m_TakenFiles;
    QMap<quint32, CSpaceEntryBuffer> m_JoinBuffers;
    QSet<quint32> m_ExcludeList;
    std::unique_ptr<CBlobConverter> m_PackageConverter;

    // The current package: its announcements and the join buffers as they were before it.
    bool m_InPackage = false;
    QList<TPending> m_Pending;
    QMap<quint32, CSpaceEntryBuffer> m_JoinBuffersBeforePackage;
};
