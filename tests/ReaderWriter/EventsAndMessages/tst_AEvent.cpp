#include <QtTest>

#include "CGoldenBytes.h"
#include "CMessageCapture.h"
#include "CRecordingXmlVisitor.h"
#include "IniFile/CGlobalData.h"
#include "KL2Interfaces/CSignalSetMetaTypes.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "codecTestSupport.h"

namespace
{
// Counts the destructions of the events it is handed.
QAtomicInt g_Destroyed;

class CCountedEvent : public CEventFileCreated
{
public:
    CCountedEvent() = default;
    ~CCountedEvent() override { g_Destroyed.ref(); }
    CCountedEvent* clone() const override
    {
        QMutexLocker locker(&m_Mutex);
        return new CCountedEvent(*this);
    }

private:
    CCountedEvent(const CCountedEvent& other) = default;
};

class CEmitter : public QObject
{
    Q_OBJECT

public:
    // The emitter protocol: clone, one hold per receiver, emit, drop the own hold.
    void emitCopyOf(AEvent* event)
    {
        AEvent* copy = event->clone();
        copy->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
        emit newEvent(copy);
        IGuardedEmit::releaseConnection(copy);
    }

signals:
    void newEvent(AEvent* event);
};

class CReceiver : public QObject
{
    Q_OBJECT

public slots:
    void onNewEvent(AEvent* event)
    {
        m_Received.ref();
        m_Thread = QThread::currentThread();
        IGuardedEmit::releaseConnection(event);
    }

public:
    QAtomicInt m_Received;
    QThread* m_Thread = nullptr;
};

// The pipeline's event signal set, between two objects in different threads.
class CProducer : public QObject, public IEventProducer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }
    void send(AEvent* event) { emit newEvent(event); }

signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);
};

class CConsumer : public QObject, public IEventConsumer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }

public slots:
    void onNewEvent(AEvent* event) override
    {
        m_Space = event->getSpaceID();
        IGuardedEmit::releaseConnection(event);
        emit received();
    }
    void onActivateSpace(const quint32) override {}
    void onDeleteFileFinally(const quint32, const QString) override {}
    void onReDownloadBlob(const quint32, const QString, const QString) override {}

signals:
    void received();

public:
    quint32 m_Space = 0;
};
} // namespace

class tst_AEvent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("DEV-1")); }

    void init() { g_Destroyed = 0; }

    void aNewEvent()
    {
        CEventFileCreated* event = new CEventFileCreated();
        QCOMPARE(event->getEventTimeStamp().timeSpec(), Qt::UTC);
        QVERIFY(qAbs(event->getEventTimeStamp().secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QCOMPARE(event->getCreatorDeviceId(), QStringLiteral("DEV-1"));
        QCOMPARE(event->getConnectionCount(), 1);
        event->setEventTimeStamp(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
        // The common part, then the file-event part and archived; the two other
        // strings are zero-length, not null.
        const QByteArray expected = CGoldenBytes()
                                        .frame(1000, 1)
                                        .nullObject()
                                        .u32(0)
                                        .u32(0)
                                        .i32(0)
                                        .sampleTime()
                                        .str(QStringLiteral("DEV-1"))
                                        .str(QStringLiteral(""))
                                        .str(QStringLiteral(""))
                                        .i32(0)
                                        .u32(0)
                                        .str(QStringLiteral(""))
                                        .str(QStringLiteral(""))
                                        .u32(0)
                                        .boolean(false)
                                        .end();
        QCOMPARE(hexOf(encode(event)), hexOf(expected));
        IGuardedEmit::releaseConnection(event);
    }

    void commonFieldsAreRead()
    {
        // A creator type of 0x1F6 keeps its low byte; the null object leaves no record.
        const auto stream = [](qint32 creatorType) {
            return QByteArray(CGoldenBytes()
                                  .frame(1000, 1)
                                  .nullObject()
                                  .u32(7)
                                  .u32(0xFFFFFFF0u)
                                  .i32(-3)
                                  .sampleTime()
                                  .str(QStringLiteral("D"))
                                  .str(QStringLiteral("S"))
                                  .str(QStringLiteral("U"))
                                  .i32(creatorType)
                                  .u32(0)
                                  .str(QString())
                                  .str(QString())
                                  .u32(0)
                                  .boolean(true)
                                  .end());
        };
        const QByteArray bytes = stream(0x1F6);
        CDecoded decoded(bytes);
        CEventFileCreated* event = decoded.as<CEventFileCreated>();
        QVERIFY(event);
        QVERIFY(!event->getFileInfo());
        QCOMPARE(event->getSpaceID(), 7u);
        QCOMPARE(event->getEventID(), 0xFFFFFFF0u);
        QCOMPARE(event->getPlatform(), -3);
        QCOMPARE(event->getEventTimeStamp(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
        QCOMPARE(event->getCreatorDeviceId(), QStringLiteral("D"));
        QCOMPARE(event->getGlobalSpaceID(), QStringLiteral("S"));
        QCOMPARE(event->getUserId(), QStringLiteral("U"));
        QCOMPARE(event->getCreatorType(), quint8(0xF6));
        QCOMPARE(event->getStreamVersion(), 1000u);
        QVERIFY(event->isArchived());
        QCOMPARE(hexOf(encode(event)), hexOf(stream(0xF6)));
    }

    void aReleaseWithoutEmitDeletes()
    {
        CCountedEvent* event = new CCountedEvent();
        IGuardedEmit::releaseConnection(event);
        QCOMPARE(g_Destroyed.loadAcquire(), 1);
        IGuardedEmit::releaseConnection(nullptr);
    }

    void aCloneWithoutReceiversDiesAtOnce()
    {
        CCountedEvent* event = new CCountedEvent();
        CEmitter emitter;
        emitter.emitCopyOf(event);
        QCOMPARE(g_Destroyed.loadAcquire(), 1);
        QCOMPARE(event->getConnectionCount(), 1);
        IGuardedEmit::releaseConnection(event);
        QCOMPARE(g_Destroyed.loadAcquire(), 2);
    }

    void threeReceiversInThreeThreadsDeleteOnce()
    {
        CMessageCapture capture;
        CEmitter emitter;
        QThread threads[3];
        CReceiver receivers[3];
        for (int i = 0; i < 3; ++i) {
            receivers[i].moveToThread(&threads[i]);
            QVERIFY(connect(&emitter, &CEmitter::newEvent, &receivers[i], &CReceiver::onNewEvent,
                            Qt::QueuedConnection));
            threads[i].start();
        }
        CCountedEvent* event = new CCountedEvent();
        for (int round = 0; round < 200; ++round)
            emitter.emitCopyOf(event);
        QTRY_COMPARE(g_Destroyed.loadAcquire(), 200);
        for (int i = 0; i < 3; ++i) {
            QTRY_COMPARE(receivers[i].m_Received.loadAcquire(), 200);
            QCOMPARE(receivers[i].m_Thread, &threads[i]);
            threads[i].quit();
            threads[i].wait();
        }
        QCOMPARE(g_Destroyed.loadAcquire(), 200);
        IGuardedEmit::releaseConnection(event);
        QCOMPARE(g_Destroyed.loadAcquire(), 201);
        QVERIFY(!capture.contains(QStringLiteral("m_connectionCount")));
    }

    void aDirectDeleteUnderAHoldIsReportedNotThrown()
    {
        CMessageCapture capture;
        CEventFileCreated* event = new CEventFileCreated();
        delete event;
        QCOMPARE(capture.matching(QStringLiteral("ASSERT: \"!m_connectionCount\"")).size(), 1);
    }

    void aCloneOwnsItsOwnFileInformation()
    {
        CEventFileCreated* event = new CEventFileCreated();
        CEventFileInfo* info = new CEventFileInfo();
        info->setFileName(QStringLiteral("a.txt"));
        info->setArchiveSizeInBytes(12);
        event->setFileInfo(info);
        event->setSpaceID(4);
        event->setEventID(9);
        event->setCreatorType(AEvent::eCreatorUserInterface);
        event->addConnections(2);
        CEventFileCreated* copy = event->clone();
        QCOMPARE(copy->getConnectionCount(), 1);
        QVERIFY(copy->getFileInfo() && copy->getFileInfo() != info);
        QCOMPARE(copy->getFileInfo()->getFileName(), QStringLiteral("a.txt"));
        QCOMPARE(hexOf(encode(copy)), hexOf(encode(event)));
        for (int i = 0; i < 3; ++i)
            IGuardedEmit::releaseConnection(event);
        QCOMPARE(copy->getFileInfo()->getArchiveSizeInBytes(), qint64(12));
        IGuardedEmit::releaseConnection(copy);
    }

    void clearLocalIDsKeepsSpaceAndEventIds()
    {
        CEventFileCreated* event = new CEventFileCreated();
        event->setSpaceID(3);
        event->setEventID(8);
        event->setLocalID(11);
        event->setParentLocalID(12);
        event->setFileId(QStringLiteral("F"));
        event->clearLocalIDs();
        QCOMPARE(event->getSpaceID(), 3u);
        QCOMPARE(event->getEventID(), 8u);
        QCOMPARE(event->getLocalID(), 0u);
        QCOMPARE(event->getParentLocalID(), 0u);
        QCOMPARE(event->getFileId(), QStringLiteral("F"));
        IGuardedEmit::releaseConnection(event);
    }

    void xmlOfTheCommonFields()
    {
        CEventFileCreated* event = new CEventFileCreated();
        event->setFileInfo(new CEventFileInfo());
        event->setGlobalSpaceID(QStringLiteral("GS"));
        CRecordingXmlVisitor visitor;
        visitor.visitObject(event);
        const QStringList lines = visitor.lines();
        QCOMPARE(lines.mid(0, 4), (QStringList {QStringLiteral("visit 1"), QStringLiteral("begin 255"),
                                                QStringLiteral("begin 255"), QStringLiteral("visit 28")}));
        QCOMPARE(visitor.names().mid(13, 8),
                 (QStringList {QStringLiteral("spaceID"), QStringLiteral("eventID"), QStringLiteral("platform"),
                               QStringLiteral("eventTimeStamp"), QStringLiteral("creatorDeviceId"),
                               QStringLiteral("spaceId"), QStringLiteral("userId"), QStringLiteral("creatorType")}));
        QCOMPARE(visitor.line(QStringLiteral("spaceID")), QStringLiteral("spaceID=0 kind=3 first=null second=null"));
        QCOMPARE(visitor.line(QStringLiteral("spaceId")), QStringLiteral("spaceId=GS kind=6 first=null second=null"));
        QCOMPARE(visitor.line(QStringLiteral("fileId")), QStringLiteral("fileId= kind=7 first=GS second=null"));
        QCOMPARE(visitor.line(QStringLiteral("parentId")), QStringLiteral("parentId= kind=13 first=GS second=null"));
        QCOMPARE(visitor.line(QStringLiteral("archiveSizeInBytes")),
                 QStringLiteral("archiveSizeInBytes=-1 kind=0 first=null second=null"));
        IGuardedEmit::releaseConnection(event);
    }

    void eventPointersTravelThroughTheSignalSet()
    {
        CSignalSetMetaTypes::registerAll();
        QCOMPARE(QMetaType::typeFlags(QMetaType::type("AEvent*")) & QMetaType::PointerToQObject,
                 QMetaType::PointerToQObject);
        QThread thread;
        CConsumer consumer;
        consumer.moveToThread(&thread);
        thread.start();
        CProducer producer;
        QVERIFY(producer.connectConsumer(&consumer));
        QSignalSpy spy(&consumer, &CConsumer::received);
        CEventFileCreated* event = new CEventFileCreated();
        event->setSpaceID(42);
        producer.send(event);
        // The consumer's thread may report before a wait would begin.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        thread.quit();
        thread.wait();
        QCOMPARE(consumer.m_Space, 42u);
    }
};

QTEST_GUILESS_MAIN(tst_AEvent)
#include "tst_AEvent.moc"
