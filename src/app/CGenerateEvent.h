#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "KL2Interfaces/IEventProducer.h"

class AEvent;
class CDBAPI;
class CEventFileInfo;
class CEventsFile;

// The user interface's file actions as events: each becomes an event of this
// device's user interface (creator type 6), waits in the incoming-event
// table and goes to the synchronizer, which applies it and publishes it. The
// disk is never touched here.
class CGenerateEvent : public QObject, public IEventProducer
{
    Q_OBJECT

public:
    explicit CGenerateEvent(const QString& databaseName = QString());
    ~CGenerateEvent() override;

    QObject* getQObject() override { return this; }

    // Undoes a half-finished action: the stored row when asked, the event's
    // hold in any case. Never throws.
    void cleanUpEvent(CEventsFile* event, bool removeStored);

public slots:
    // Takes over the caller's hold on the event; false when it could not be
    // stored (it is then released and not handed on).
    bool onUserAction(AEvent* event);
    // The user keeps the file's versions as they are and ignores their
    // conflict.
    void onIgnoreConflict(quint32 spaceID, quint32 fID, QList<quint32> conflictedVersionIDs);
    // The file leaves this device only; the space keeps it.
    void onDeleteFileLocally(quint32 spaceID, quint32 fID, quint32 parentFID);
    // Back from the trash into the folder the user chose, under a new name
    // when one is given.
    void onUntrashFile(quint32 spaceID, quint32 fID, quint32 sourceParentFID, quint32 targetParentFID,
                       QString newName);
    // Back to where the file was deleted from, together with the folders of
    // that path that lie in the trash as well.
    void onRecoverFileFromTrash(quint32 spaceID, quint32 fID);
    void onRecoverFilesFromTrash(quint32 spaceID, QList<quint32> fIDs);

signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);

private:
    CDBAPI* getDBAPI();

    // The steps every action shares once its event is built: the space's
    // global id, the action's own reads and fields (`fill`), the stored row
    // and the emitted copy. Called with the mutex held; takes over the event.
    void publish(const char* operation, quint32 spaceID, CEventsFile* event,
                 const std::function<void(CEventFileInfo& info)>& fill);
    // Stores the finished event and hands a copy to the receivers; `stored`
    // tells the caller's clean-up whether a row exists.
    void storeAndEmit(CEventsFile* event, bool& stored);
    void recoverFileFromTrash(quint32 spaceID, quint32 fID);

    QMutex m_Mutex;
    QString m_DatabaseName;
    std::unique_ptr<CDBAPI> m_DBAPI;
};
