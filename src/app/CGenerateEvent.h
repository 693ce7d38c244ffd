#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "KL2Interfaces/IEventProducer.h"

class AEvent;
class CDBAPI;

// The user interface's file actions as events: each becomes an event of this
// device's user interface (creator type 6), waits in the incoming-event
// table and goes to the synchronizer, which applies it and publishes it. The
// disk is never touched here.
class CGenerateEvent : public QObject, public IEventProducer
{
    Q_OBJECT

public:
    explicit CGenerateEvent(const QString& name = QString());
    ~CGenerateEvent() override;

    QObject* getQObject() override { return this; }

public slots:
    // Takes over the caller's hold on the event; false when it could not be
    // stored (it is then released and not handed on).
    bool onUserAction(AEvent* event);
    // The user keeps the file's versions as they are and ignores their
    // conflict.
    void onIgnoreConflict(quint32 spaceID, quint32 fID, QList<quint32> conflictedVersionIDs);

signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);

private:
    CDBAPI* database();

    QString m_Name;
    std::unique_ptr<CDBAPI> m_Database;
};
