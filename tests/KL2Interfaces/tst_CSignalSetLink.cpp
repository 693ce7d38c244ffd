// The attach/detach rules every signal set shares, told on the event set, and
// the two sets whose rules differ.

#include <QtTest>

#include "KL2Interfaces/IArchiveManagerStatusConsumer.h"
#include "KL2Interfaces/IArchiveManagerStatusProducer.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IFSNotificationConsumer.h"
#include "KL2Interfaces/IFSNotificationProducer.h"
#include "threading/exceptions/CException.h"

class AEvent;
class CFSNotification;

namespace
{
class CEventSource : public QObject, public IEventProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int listed() const { return m_Consumers.size(); }
signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);
};

class CEventSink : public QObject, public IEventConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int listed() const { return m_Producers.size(); }
    int m_Activations = 0;
    int m_Events = 0;
public slots:
    void onNewEvent(AEvent*) override { ++m_Events; }
    void onActivateSpace(const quint32) override { ++m_Activations; }
    void onDeleteFileFinally(const quint32, const QString) override {}
    void onReDownloadBlob(const quint32, const QString, const QString) override {}
};

// Lacks onDeleteFileFinally in its slots section: attaching must fail there.
class CIncompleteSink : public QObject, public IEventConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int listed() const { return m_Producers.size(); }
    int m_Activations = 0;
    void onDeleteFileFinally(const quint32, const QString) override {}
public slots:
    void onNewEvent(AEvent*) override {}
    void onActivateSpace(const quint32) override { ++m_Activations; }
    void onReDownloadBlob(const quint32, const QString, const QString) override {}
};

// Keeps the interface's null getQObject.
class CNullSink : public QObject, public IEventConsumer
{
    Q_OBJECT
public slots:
    void onNewEvent(AEvent*) override {}
    void onActivateSpace(const quint32) override {}
    void onDeleteFileFinally(const quint32, const QString) override {}
    void onReDownloadBlob(const quint32, const QString, const QString) override {}
};

// Consumes events from one neighbour and passes them on to another.
class CEventRelay : public QObject, public IEventConsumer, public IEventProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int m_Activations = 0;
public slots:
    void onNewEvent(AEvent* event) override { emit newEvent(event); }
    void onActivateSpace(const quint32 spaceID) override
    {
        ++m_Activations;
        emit doActivateSpace(spaceID);
    }
    void onDeleteFileFinally(const quint32, const QString) override {}
    void onReDownloadBlob(const quint32, const QString, const QString) override {}
signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);
};

class CNotificationSourceWithoutSignal : public QObject, public IFSNotificationProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
};

class CNotificationSink : public QObject, public IFSNotificationConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
public slots:
    void onNewFSNotification(CFSNotification*) override {}
};

class CArchiveManagerStub : public QObject, public IArchiveManagerStatusProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int m_Stopped = 0;
public slots:
    void onStoppedArchiveAccess() override { ++m_Stopped; }
signals:
    void doStopArchiveAccess();
    void doStartArchiveAccess();
    void doAbortStopArchiveAccess();
};

class CSupervisorStub : public QObject, public IArchiveManagerStatusConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int m_Stop = 0;
    int m_Start = 0;
    int m_Aborted = 0;
public slots:
    void onStopArchiveAccess() override
    {
        ++m_Stop;
        emit doStoppedArchiveAccess();
    }
    void onStartArchiveAccess() override { ++m_Start; }
    void onStopArchiveAccessAborted() override { ++m_Aborted; }
signals:
    void doStoppedArchiveAccess();
};

template <typename F>
QString thrownDetails(F call)
{
    try {
        call();
    } catch (CException* e) {
        const QString details = QString::fromLatin1(e->getDetails());
        delete e;
        return details;
    }
    return QString();
}
} // namespace

class tst_CSignalSetLink : public QObject
{
    Q_OBJECT

private slots:
    void nullPeerIsRefused()
    {
        CEventSource source;
        CEventSink sink;
        QVERIFY(!source.connectConsumer(nullptr));
        QVERIFY(!source.disconnectConsumer(nullptr));
        QVERIFY(!sink.connectProducer(nullptr));
        QVERIFY(!sink.disconnectProducer(nullptr));
    }

    void attachingTwiceConnectsOnce()
    {
        CEventSource source;
        CEventSink sink;
        QVERIFY(source.connectConsumer(&sink));
        QVERIFY(source.connectConsumer(&sink));
        QCOMPARE(source.listed(), 1);
        emit source.doActivateSpace(3);
        QCOMPARE(sink.m_Activations, 1);
    }

    void detachingUnknownPeerChangesNothing()
    {
        CEventSource source;
        CEventSink sink;
        QVERIFY(source.connectConsumer(&sink));
        // Attached through the producer, so the consumer's side knows nothing of it.
        QVERIFY(sink.disconnectProducer(&source));
        emit source.doActivateSpace(3);
        QCOMPARE(sink.m_Activations, 1);
    }

    void attachDetachAttach()
    {
        CEventSource source;
        CEventSink sink;
        QVERIFY(source.connectConsumer(&sink));
        QVERIFY(source.disconnectConsumer(&sink));
        QCOMPARE(source.listed(), 0);
        emit source.doActivateSpace(1);
        QCOMPARE(sink.m_Activations, 0);
        QVERIFY(source.connectConsumer(&sink));
        emit source.doActivateSpace(1);
        QCOMPARE(sink.m_Activations, 1);
        QCOMPARE(source.listed(), 1);
    }

    void missingSlotThrowsAndKeepsEarlierConnections()
    {
        CEventSource source;
        CIncompleteSink sink;
        const QString details = thrownDetails([&] { source.connectConsumer(&sink); });
        QVERIFY2(details.startsWith(QStringLiteral("ASSERT: \"connres\" in file ")), qPrintable(details));
        QCOMPARE(source.listed(), 0);
        // The first two signals were connected before the failing one.
        emit source.doActivateSpace(9);
        QCOMPARE(sink.m_Activations, 1);
    }

    void nullObjectThrowsAtFirstSignal()
    {
        CEventSource source;
        CNullSink sink;
        QVERIFY(thrownDetails([&] { source.connectConsumer(&sink); }).contains(QStringLiteral("\"connres\"")));
    }

    void attachedThroughBothSidesDeliversTwice()
    {
        CEventSource source;
        CEventSink sink;
        QVERIFY(source.connectConsumer(&sink));
        QVERIFY(sink.connectProducer(&source));
        QCOMPARE(sink.listed(), 1);
        emit source.doActivateSpace(2);
        QCOMPARE(sink.m_Activations, 2);
        QVERIFY(source.disconnectConsumer(&sink));
        emit source.doActivateSpace(2);
        QCOMPARE(sink.m_Activations, 2);
        // Qt removed both connections; the second side now finds none.
        QVERIFY(thrownDetails([&] { sink.disconnectProducer(&source); }).contains(QStringLiteral("\"connres\"")));
        QCOMPARE(sink.listed(), 1);
    }

    void oneObjectCarriesBothSides()
    {
        CEventSource upstream;
        CEventRelay relay;
        CEventSink downstream;
        QVERIFY(upstream.connectConsumer(&relay));
        QVERIFY(relay.IEventProducer::connectConsumer(&downstream));
        emit upstream.doActivateSpace(4);
        QCOMPARE(relay.m_Activations, 1);
        QCOMPARE(downstream.m_Activations, 1);
        QVERIFY(relay.IEventProducer::disconnectConsumer(&downstream));
        emit upstream.doActivateSpace(4);
        QCOMPARE(relay.m_Activations, 2);
        QCOMPARE(downstream.m_Activations, 1);
    }

    void notificationProducerReportsFailureByResult()
    {
        CNotificationSourceWithoutSignal source;
        CNotificationSink sink;
        QVERIFY(!source.connectConsumer(&sink));
        QVERIFY(thrownDetails([&] { sink.connectProducer(&source); }).contains(QStringLiteral("\"connres\"")));
    }

    void archiveManagerRequestsAreAlwaysQueued_data()
    {
        QTest::addColumn<bool>("throughConsumer");
        QTest::newRow("through the producer") << false;
        QTest::newRow("through the consumer") << true;
    }

    void archiveManagerRequestsAreAlwaysQueued()
    {
        QFETCH(bool, throughConsumer);
        CArchiveManagerStub manager;
        CSupervisorStub supervisor;
        QVERIFY(throughConsumer ? supervisor.connectProducer(&manager) : manager.connectConsumer(&supervisor));
        emit manager.doStopArchiveAccess();
        emit manager.doStartArchiveAccess();
        emit manager.doAbortStopArchiveAccess();
        // Same thread, yet nothing ran inside the emission.
        QCOMPARE(supervisor.m_Stop, 0);
        QCoreApplication::processEvents();
        QCOMPARE(supervisor.m_Stop, 1);
        QCOMPARE(supervisor.m_Start, 1);
        QCOMPARE(supervisor.m_Aborted, 1);
        // The reply is direct.
        QCOMPARE(manager.m_Stopped, 1);
        QVERIFY(throughConsumer ? supervisor.disconnectProducer(&manager) : manager.disconnectConsumer(&supervisor));
        emit supervisor.doStoppedArchiveAccess();
        QCOMPARE(manager.m_Stopped, 1);
    }
};

QTEST_GUILESS_MAIN(tst_CSignalSetLink)
#include "tst_CSignalSetLink.moc"
