#pragma once

#include <QAtomicInt>
#include <QObject>
#include <QThread>

#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "core/AReaderWriterMain.h"

class AEvent;

// The transfer side's main object: runs in the reader/writer thread, reports
// ready when started and not running when terminated (unless told to ignore
// the termination); the tests emit the signals the supervisor relays.
class CStandInReaderWriter : public AReaderWriterMain, public IEventConsumer, public IEventProducer
{
    Q_OBJECT

public:
    CStandInReaderWriter();

    QObject* getQObject() override { return this; }
    int getState() const override { return m_State.loadAcquire(); }
    IEventConsumer* getEventConsumer() override { return this; }
    IEventProducer* getEventProducer() override { return this; }

    void setIgnoreTermination(bool ignore) { m_IgnoreTermination.storeRelease(ignore ? 1 : 0); }
    // Without, onStart reports nothing and the test emits doReady itself.
    void setReportReady(bool report) { m_ReportReady.storeRelease(report ? 1 : 0); }
    // The thread the last slot call ran in.
    QThread* lastSlotThread() const { return m_LastSlotThread.loadAcquire(); }

public slots:
    void onStart() override;
    void onTermination() override;
    void onNewEvent(AEvent* event) override;
    void onActivateSpace(const quint32 spaceID) override;
    void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) override;
    void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) override;
    void onUploadPublicVersion(const quint32 spaceID, const quint32 fileID, const QString globalVersionID,
                               const QString name, const QString text) override;
    void onDeletePublicVersion(const quint32 spaceID, const QString globalVersionID) override;

signals:
    // The event signal set.
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);

private:
    void logSlot(const QString& call);

    QAtomicInt m_State;
    QAtomicInt m_IgnoreTermination;
    QAtomicInt m_ReportReady;
    QAtomicPointer<QThread> m_LastSlotThread;
};
