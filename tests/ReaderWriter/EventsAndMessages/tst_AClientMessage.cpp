#include <QtTest>
#include <memory>
#include <typeinfo>

#include "CGoldenBytes.h"
#include "CMessageCapture.h"
#include "CRecordingXmlVisitor.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"
#include "codecTestSupport.h"
#include "eventFixtures.h"

using namespace eventFixtures;

namespace
{
struct TMapping
{
    quint8 eventCode;
    quint8 messageCode;
};

// Which message class carries which event kind.
const QVector<TMapping> kMappings = {
    {1, 30},  {2, 31},  {3, 32},  {4, 33},  {5, 34},  {6, 35},  {7, 36},  {8, 38},  {9, 39},  {10, 40}, {11, 41},
    {12, 42}, {13, 43}, {14, 44}, {15, 45}, {16, 46}, {17, 47}, {18, 48}, {19, 49}, {20, 50}, {21, 51}, {22, 37},
    {23, 53}, {24, 54}, {25, 55}, {26, 56}, {62, 63}, {64, 65}, {66, 67}, {69, 70}, {72, 73}, {74, 75},
};

const QList<int> kMessageCodes = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                  47, 48, 49, 50, 51, 53, 54, 55, 56, 63, 65, 67, 70, 73, 75};

// An event of a creatable class code, with its defaults.
AEvent* eventOfCode(quint8 code)
{
    return dynamic_cast<AEvent*>(ASerializeFactory::createClassInstance(code));
}

struct TReleased
{
    AEvent* event;
    ~TReleased() { IGuardedEmit::releaseConnection(event); }
};
} // namespace

class tst_AClientMessage : public QObject
{
    Q_OBJECT

private slots:
    void everyMessageClassRoundTrips_data()
    {
        QTest::addColumn<int>("code");
        for (int code : kMessageCodes)
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }

    void everyMessageClassRoundTrips()
    {
        QFETCH(int, code);
        std::unique_ptr<AClientMessage> message(
            dynamic_cast<AClientMessage*>(ASerializeFactory::createClassInstance(static_cast<quint8>(code))));
        QVERIFY(message);
        QCOMPARE(int(message->getClassType()), code);
        QCOMPARE(message->getVersion(), 1000);
        QVERIFY(message->getExtendedGlobalID().isNull());
        message->setExtendedGlobalID(QStringLiteral("4F2A07"), 3);
        message->setRelatedSpace(12);
        message->setBlobFlag(AClientMessage::C_FLAG_EXTERNAL_BLOB);
        CEventFolderCreated* event = new CEventFolderCreated();
        fillFile(event);
        message->setRelatedEvent(event);

        CGoldenBytes eventForm;
        eventForm.frame(1000, 8);
        filePart(eventForm).end();
        const QByteArray expected = CGoldenBytes()
                                        .frame(1000, static_cast<quint8>(code))
                                        .raw(eventForm)
                                        .str(QStringLiteral("4F2A07_3"))
                                        .u32(12)
                                        .i32(2)
                                        .end();
        QCOMPARE(hexOf(encode(message.get())), hexOf(expected));

        CDecoded decoded(expected);
        AClientMessage* read = decoded.as<AClientMessage>();
        QVERIFY(read);
        QCOMPARE(typeid(*read).name(), typeid(*message).name());
        QCOMPARE(read->getExtendedGlobalID(), QStringLiteral("4F2A07_3"));
        QCOMPARE(read->getSpaceID(), 12u);
        QCOMPARE(read->getBlobFlag(), AClientMessage::C_FLAG_EXTERNAL_BLOB);
        QVERIFY(dynamic_cast<CEventFolderCreated*>(read->getRelatedEvent()));
        QCOMPARE(read->getRelatedEvent()->getConnectionCount(), 1);
        QCOMPARE(hexOf(encode(read)), hexOf(expected));
    }

    void aMessageWithoutEvent()
    {
        CClientMessageFolderCreated message(QStringLiteral("A"), 1, 2);
        const QByteArray bytes = encode(&message);
        QCOMPARE(hexOf(bytes),
                 hexOf(CGoldenBytes().frame(1000, 38).nullObject().str(QStringLiteral("A_1")).u32(2).i32(0).end()));
        CDecoded decoded(bytes);
        QVERIFY(decoded.as<AClientMessage>());
        QVERIFY(!decoded.as<AClientMessage>()->getRelatedEvent());
    }

    void createFromEvent_data()
    {
        QTest::addColumn<int>("eventCode");
        QTest::addColumn<int>("messageCode");
        for (const TMapping& mapping : kMappings)
            QTest::newRow(qPrintable(QString::number(mapping.eventCode))) << int(mapping.eventCode)
                                                                           << int(mapping.messageCode);
    }

    void createFromEvent()
    {
        QFETCH(int, eventCode);
        QFETCH(int, messageCode);
        TReleased event {eventOfCode(static_cast<quint8>(eventCode))};
        QVERIFY(event.event);
        fillCommon(event.event);
        std::unique_ptr<AClientMessage> message(
            AClientMessage::createFromEvent(event.event, QStringLiteral("7C19"), 4, nullptr));
        QVERIFY(message);
        QCOMPARE(int(message->getClassType()), messageCode);
        QCOMPARE(message->getExtendedGlobalID(), QStringLiteral("7C19_4"));
        QCOMPARE(message->getSpaceID(), 5u);
        QCOMPARE(message->getBlobFlag(), AClientMessage::C_FLAG_NO_BLOB);
        QVERIFY(message->getRelatedEvent() && message->getRelatedEvent() != event.event);
        QCOMPARE(hexOf(encode(message->getRelatedEvent())), hexOf(encode(event.event)));
        message.reset();
        QCOMPARE(event.event->getConnectionCount(), 1);
    }

    void eventsThatNeverLeaveTheMachine()
    {
        QCOMPARE(AClientMessage::createFromEvent(nullptr, QStringLiteral("G"), 1, nullptr),
                 static_cast<AClientMessage*>(nullptr));
        QList<AEvent*> events;
        for (quint8 code : {27, 59, 60, 76})
            events << eventOfCode(code);
        events << new CEventSpaceDeleteSpace() << new CEventBlobError() << new CEventSkippedError();
        for (AEvent* event : events) {
            QCOMPARE(AClientMessage::createFromEvent(event, QStringLiteral("G"), 1, nullptr),
                     static_cast<AClientMessage*>(nullptr));
            QCOMPARE(event->getConnectionCount(), 1);
            IGuardedEmit::releaseConnection(event);
        }
    }

    void whichMessagesCarryContent()
    {
        for (int code : kMessageCodes) {
            std::unique_ptr<AClientMessage> message(
                dynamic_cast<AClientMessage*>(ASerializeFactory::createClassInstance(static_cast<quint8>(code))));
            const bool expected = code == 30 || code == 50 || code == 53 || code == 55 || code == 63;
            QVERIFY2(message->hasBlob() == expected, qPrintable(QString::number(code)));
        }
    }

    void extendedGlobalIds_data()
    {
        QTest::addColumn<QString>("globalId");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12") << QStringLiteral("4F2A07") << 12 << QStringLiteral("4F2A07_12");
        QTest::newRow("0") << QStringLiteral("4F2A07") << 0 << QStringLiteral("4F2A07_0");
        QTest::newRow("empty id") << QString() << 1 << QStringLiteral("_1");
        QTest::newRow("negative") << QStringLiteral("X") << -3 << QStringLiteral("X_-3");
    }

    void extendedGlobalIds()
    {
        QFETCH(QString, globalId);
        QFETCH(int, number);
        QFETCH(QString, expected);
        CClientMessageFolderCreated message(globalId, number, 0);
        QCOMPARE(message.getExtendedGlobalID(), expected);
    }

    void streamVersions()
    {
        CClientMessageFolderCreated message;
        QCOMPARE(message.setStreamVersion(999), 1);
        QCOMPARE(message.setStreamVersion(1000), 0);
        QCOMPARE(message.setStreamVersion(1001), -1);
    }

    void theMessageIsOneHolderOfItsEvent()
    {
        CEventFileCreated* event = new CEventFileCreated();
        event->addConnections(1);
        {
            CClientMessageVersionCreated message(QStringLiteral("G"), 1, 0);
            message.setRelatedEvent(event);
        }
        QCOMPARE(event->getConnectionCount(), 1);
        IGuardedEmit::releaseConnection(event);
    }

    void aCopyHoldsItsOwnEvent()
    {
        CClientMessageVersionCreated source(QStringLiteral("G"), 2, 7);
        source.setBlobFlag(AClientMessage::C_FLAG_INCLUDED_BLOB);
        CEventFileCreated* event = new CEventFileCreated();
        fillFile(event);
        source.setRelatedEvent(event);
        {
            CClientMessageVersionCreated copy(source);
            QVERIFY(copy.getRelatedEvent() != event);
            QCOMPARE(hexOf(encode(&copy)), hexOf(encode(&source)));
        }
        QCOMPARE(event->getConnectionCount(), 1);
        QCOMPARE(source.getRelatedEvent(), static_cast<AEvent*>(event));
    }

    void aFamilyBaseHasNoClassCode()
    {
        CMessageCapture capture;
        CClientMessageUser message;
        QCOMPARE(message.getClassType(), quint8(0));
        QCOMPARE(capture.matching(QStringLiteral("ASSERT: \"false\"")).size(), 1);
    }

    void xmlOfAMessage()
    {
        CClientMessageFolderCreated message(QStringLiteral("G"), 5, 3);
        message.setRelatedEvent(new CEventFolderCreated());
        CRecordingXmlVisitor visitor;
        message.serializeXml(&visitor);
        QCOMPARE(visitor.lines().first(), QStringLiteral("visit 8"));
        QCOMPARE(visitor.names().mid(visitor.names().size() - 3),
                 (QStringList {QStringLiteral("extendedGlobalId"), QStringLiteral("relatedSpace"),
                               QStringLiteral("blobFlag")}));
        QCOMPARE(visitor.line(QStringLiteral("extendedGlobalId")),
                 QStringLiteral("extendedGlobalId=G_5 kind=0 first=null second=null"));
    }
};

QTEST_GUILESS_MAIN(tst_AClientMessage)
#include "tst_AClientMessage.moc"
