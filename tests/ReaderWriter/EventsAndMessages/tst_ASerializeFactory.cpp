#include <QtTest>
#include <limits>
#include <memory>

#include "CGoldenBytes.h"
#include "CMessageCapture.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "codecTestSupport.h"

namespace
{
QByteArray written(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    ASerializeFactory().writeValue(stream, value);
    return bytes;
}

// A default file information record as it stands in a stream (version 4 layout).
CGoldenBytes defaultFileInfoFields()
{
    CGoldenBytes bytes;
    bytes.boolean(false).boolean(false).str(QString()).str(QString()).i64(0).u32(0).nullTime().nullTime().i32(0)
        .i64(0).i64(-1).bytes(QByteArray()).u32(0);
    return bytes;
}
} // namespace

class tst_ASerializeFactory : public QObject
{
    Q_OBJECT

private slots:
    void taggedValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("int") << QVariant(-5) << CGoldenBytes::fromHex("21 FFFFFFFB");
        QTest::newRow("uint") << QVariant(0xDEADBEEFu) << CGoldenBytes::fromHex("22 DEADBEEF");
        QTest::newRow("longlong") << QVariant(qlonglong(-2)) << CGoldenBytes::fromHex("24 FFFFFFFFFFFFFFFE");
        QTest::newRow("bool") << QVariant(true) << CGoldenBytes::fromHex("26 01");
        QTest::newRow("empty string") << QVariant(QStringLiteral("")) << CGoldenBytes::fromHex("28 00000000");
        QTest::newRow("null string") << QVariant(QString()) << CGoldenBytes::fromHex("28 FFFFFFFF");
        QTest::newRow("string") << QVariant(QStringLiteral("A\u00e9")) << CGoldenBytes::fromHex("28 00000004 0041 00E9");
        QTest::newRow("bytes") << QVariant(QByteArray("ab")) << CGoldenBytes::fromHex("29 00000002 6162");
        QTest::newRow("null bytes") << QVariant(QByteArray()) << CGoldenBytes::fromHex("29 FFFFFFFF");
        // UTC is written as 2, the time-spec value of the Qt 4 stream format.
        QTest::newRow("utc time") << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::UTC))
                                  << CGoldenBytes::fromHex("2A 002584E3 00A8888E 02");
        QTest::newRow("null time") << QVariant(QDateTime()) << CGoldenBytes::fromHex("2A 00000000 FFFFFFFF FF");
        QTest::newRow("uint list") << QVariant(QVariantList {QVariant(1u), QVariant(0x10203u)})
                                   << CGoldenBytes::fromHex("2B 00000002 00000003 00 00000001 00000003 00 00010203");
        QTest::newRow("empty list") << QVariant(QVariantList()) << CGoldenBytes::fromHex("2B 00000000");
        QTest::newRow("string list") << QVariant(QStringList {QStringLiteral("a"), QStringLiteral("")})
                                     << CGoldenBytes::fromHex("2C 00000002 00000002 0061 00000000");
    }

    void taggedValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(hexOf(written(value)), hexOf(expected));

        QDataStream stream(expected);
        QVariant read;
        QVERIFY(ASerializeFactory().getBaseType(stream, read));
        QCOMPARE(read.userType(), value.userType());
        QCOMPARE(read, value);
        QCOMPARE(read.toString().isNull(), value.toString().isNull());
        QVERIFY(stream.atEnd());
        QCOMPARE(stream.status(), QDataStream::Ok);
    }

    void localTimeKeepsItsOwnSpecByte()
    {
        // Local times are written with the spec value of an unresolved local time.
        const QByteArray bytes = written(QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime)));
        QCOMPARE(hexOf(bytes), hexOf(CGoldenBytes::fromHex("2A 002584E3 00A8888E FF")));
    }

    void streamsOfAnyVersionGetTheQt4Form()
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_15);
        stream.setByteOrder(QDataStream::LittleEndian);
        ASerializeFactory().writeValue(stream, QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)));
        QCOMPARE(hexOf(bytes), hexOf(CGoldenBytes::fromHex("2A 002584E3 00A8888E 02")));
        QCOMPARE(stream.version(), int(QDataStream::Qt_4_8));
    }

    void readingUtcSpecs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("spec");
        QTest::newRow("2 is utc") << CGoldenBytes::fromHex("2A 002584E3 00A8888E 02") << int(Qt::UTC);
        QTest::newRow("0 is local") << CGoldenBytes::fromHex("2A 002584E3 00A8888E 00") << int(Qt::LocalTime);
        QTest::newRow("1 is local (dst)") << CGoldenBytes::fromHex("2A 002584E3 00A8888E 01") << int(Qt::LocalTime);
        QTest::newRow("ff is local") << CGoldenBytes::fromHex("2A 002584E3 00A8888E FF") << int(Qt::LocalTime);
    }

    void readingUtcSpecs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, spec);
        QDataStream stream(bytes);
        const QDateTime time = ASerializeFactory().readValue(stream).toDateTime();
        QCOMPARE(int(time.timeSpec()), spec);
        QCOMPARE(time.date(), QDate(2020, 1, 2));
        QCOMPARE(time.time(), QTime(3, 4, 5, 6));
    }

    void typesOutsideTheFormAreRefusedBeforeWriting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("double") << QVariant(1.5);
        QTest::newRow("ulonglong") << QVariant(qulonglong(7));
        QTest::newRow("map") << QVariant(QVariantMap {{QStringLiteral("a"), 1}});
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("list with a map") << QVariant(QVariantList {QVariant(1u), QVariant(QVariantMap())});
        QTest::newRow("nested list") << QVariant(QVariantList {QVariant(QVariantList())});
    }

    void typesOutsideTheFormAreRefusedBeforeWriting()
    {
        QFETCH(QVariant, value);
        QByteArray bytes;
        const TRaised raised = raisedBy([&] {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            ASerializeFactory().writeValue(stream, value);
        });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("BaseType is not registered!"));
        QCOMPARE(raised.details, QStringLiteral("Unknown Basetype"));
        QCOMPARE(raised.file, QStringLiteral("src/ReaderWriter/EventsAndMessages/Events/ASerializeFactory"));
        QVERIFY(bytes.isEmpty());
    }

    void unusedTagsAreRefused_data()
    {
        QTest::addColumn<quint8>("tag");
        for (quint8 tag : {0x20, 0x23, 0x25, 0x27, 0x2D, 0x30, 0x3F})
            QTest::newRow(qPrintable(QString::number(tag, 16))) << tag;
    }

    void unusedTagsAreRefused()
    {
        QFETCH(quint8, tag);
        const QByteArray bytes = QByteArray(1, static_cast<char>(tag)) + QByteArray(8, '\0');
        const TRaised raised = raisedBy([&] {
            QDataStream stream(bytes);
            QVariant value;
            ASerializeFactory().getBaseType(stream, value);
        });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("BaseType is not registered!"));
    }

    void aByteThatIsNoTagConsumesOnlyItself()
    {
        QDataStream stream(CGoldenBytes::fromHex("41 21 00000007"));
        ASerializeFactory codec;
        QVariant value = QVariant(3);
        QVERIFY(codec.getBaseType(stream, value));
        QVERIFY(!value.isValid());
        QCOMPARE(value.toUInt(), 0u);
        QCOMPARE(codec.readValue(stream), QVariant(7));
    }

    void hostileListCountsAreErrorsNotAllocations_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("variant list 2^31") << CGoldenBytes::fromHex("2B 7FFFFFFF 00000003 00 00000001");
        QTest::newRow("variant list 2^32-1") << CGoldenBytes::fromHex("2B FFFFFFFF");
        QTest::newRow("string list 2^30") << CGoldenBytes::fromHex("2C 40000000 00000000 00000000");
        QTest::newRow("one too many") << CGoldenBytes::fromHex("2C 00000003 00000000 00000000");
    }

    void hostileListCountsAreErrorsNotAllocations()
    {
        QFETCH(QByteArray, bytes);
        const TRaised raised = raisedBy([&] {
            QDataStream stream(bytes);
            ASerializeFactory().readValue(stream);
        });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("List count exceeds the stream!"));
    }

    void listElementsOfOtherTypesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A map element (type 8) and a user type (127) would let a stream build
        // containers or registered types.
        QTest::newRow("map") << CGoldenBytes::fromHex("2B 00000001 00000008 00 00000000");
        QTest::newRow("nested list") << CGoldenBytes::fromHex("2B 00000001 00000009 00 00000000");
        QTest::newRow("user type") << CGoldenBytes::fromHex("2B 00000001 0000007F 00 00000007 4145766E742A00");
    }

    void listElementsOfOtherTypesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const TRaised raised = raisedBy([&] {
            QDataStream stream(bytes);
            ASerializeFactory().readValue(stream);
        });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("BaseType is not registered!"));
    }

    void aListCutShortByTheEndIsDropped()
    {
        // Two elements announced, the second one ends early.
        QDataStream stream(CGoldenBytes::fromHex("2C 00000002 00000002 0061 00000004 00"));
        const QVariant value = ASerializeFactory().readValue(stream);
        QCOMPARE(value.toStringList(), QStringList());
        QCOMPARE(stream.status(), QDataStream::ReadPastEnd);
    }

    void aStringOfOddLengthIsCorrupt()
    {
        const TRaised raised = raisedBy([] {
            QDataStream stream(CGoldenBytes::fromHex("28 00000003 004100"));
            ASerializeFactory().readValue(stream);
        });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("Corrupt value in stream!"));
    }

    void nullObject()
    {
        QCOMPARE(hexOf(encode(nullptr)), QStringLiteral("ff ff ff ff ff 00"));
        QDataStream stream(CGoldenBytes::fromHex("FFFFFFFF FF 00 21 00000009"));
        ASerializeFactory codec;
        QCOMPARE(codec.getClassInstance(stream), static_cast<ISerializable*>(nullptr));
        QCOMPARE(stream.device()->pos(), qint64(6));
        QCOMPARE(codec.readValue(stream), QVariant(9));
    }

    void defaultFileInformationFrame()
    {
        CEventFileInfo info;
        const QByteArray expected = CGoldenBytes().frame(4, 0x1C).raw(defaultFileInfoFields()).end();
        QCOMPARE(hexOf(encode(&info)), hexOf(expected));
        // The frame starts as the byte listing shows.
        QVERIFY(expected.startsWith(CGoldenBytes::fromHex("00000004 41 1C 2600 2600 28FFFFFFFF 28FFFFFFFF 24")));
    }

    void markers_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::addColumn<quint8>("marker");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0x41") << 4 << quint8(0x41) << true;
        QTest::newRow("0x40") << 4 << quint8(0x40) << true;
        QTest::newRow("0x5F") << 4 << quint8(0x5F) << true;
        QTest::newRow("0x60") << 4 << quint8(0x60) << false;
        QTest::newRow("0x3F") << 4 << quint8(0x3F) << false;
        // Not the null object: the class code is read and the marker decides.
        QTest::newRow("-1 with 0x60") << -1 << quint8(0x60) << false;
    }

    void markers()
    {
        QFETCH(qint32, version);
        QFETCH(quint8, marker);
        QFETCH(bool, accepted);
        const QByteArray bytes = CGoldenBytes().frame(version, 0x1C, marker).raw(defaultFileInfoFields()).end();
        ISerializable* object = nullptr;
        const TRaised raised = raisedBy([&] {
            QDataStream stream(bytes);
            object = ASerializeFactory().getClassInstance(stream);
        });
        QCOMPARE(object != nullptr, accepted);
        QCOMPARE(raised.raised, !accepted);
        if (!accepted) {
            QCOMPARE(raised.message, QStringLiteral("stream is newer version. need update"));
            QCOMPARE(raised.details, QStringLiteral("Update Parser"));
        }
        delete object;
    }

    void classCodesNotCreatedAreRefused_data()
    {
        QTest::addColumn<quint8>("code");
        for (int code : {0, 29, 52, 57, 58, 61, 68, 71, 77, 128, 255})
            QTest::newRow(qPrintable(QString::number(code))) << quint8(code);
    }

    void classCodesNotCreatedAreRefused()
    {
        QFETCH(quint8, code);
        const QByteArray bytes = CGoldenBytes().frame(1000, code).end();
        const TRaised raised = raisedBy([&] { CDecoded decoded(bytes); });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("Parsed ClassType is not registered!"));
        QCOMPARE(raised.details, QStringLiteral("Unknown Classtype"));
    }

    void newerStreamVersionsAreRefused_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::addColumn<quint8>("code");
        QTest::newRow("file information 5") << 5 << quint8(28);
        QTest::newRow("file created 1001") << 1001 << quint8(1);
        QTest::newRow("user joined 1002") << 1002 << quint8(13);
        QTest::newRow("message 1001") << 1001 << quint8(30);
    }

    void newerStreamVersionsAreRefused()
    {
        QFETCH(qint32, version);
        QFETCH(quint8, code);
        CMessageCapture capture;
        const QByteArray bytes = CGoldenBytes().frame(version, code).nullObject().end();
        const TRaised raised = raisedBy([&] { CDecoded decoded(bytes); });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("stream is newer version. need update"));
        // The refused object is let go by its holder count, not deleted under a hold.
        QVERIFY(!capture.contains(QStringLiteral("m_connectionCount")));
    }

    void extremeStreamVersionsCompareWithoutOverflow()
    {
        QCOMPARE(ASerializeFactory::versionDistance(1000, std::numeric_limits<int>::min()),
                 std::numeric_limits<int>::max());
        QCOMPARE(ASerializeFactory::versionDistance(4, std::numeric_limits<int>::max()), 4 - 2147483647);
        // A message frame whose version is far below any class's version is read.
        CDecoded decoded(CGoldenBytes::fromHex("800003E8 41 35 FFFFFFFF FF 00 28FFFFFFFF 2200000000 2100000000 00"));
        QVERIFY(decoded.as<AClientMessage>());
    }

    void aMissingEndByteIsOnlyLogged()
    {
        CMessageCapture capture;
        const QByteArray bytes = CGoldenBytes().frame(4, 28).raw(defaultFileInfoFields()).byte(0x07);
        CDecoded decoded(bytes);
        QVERIFY(decoded.as<CEventFileInfo>());
        QCOMPARE(capture.matching(QStringLiteral("maybe scrambled stream, no class end byte found at end of restore"))
                     .size(),
                 1);
    }

    void aStreamEndingEarlyGivesDefaults()
    {
        CMessageCapture capture;
        // Only compressed and crypted are there.
        CDecoded decoded(CGoldenBytes().frame(4, 28).boolean(true).boolean(false));
        CEventFileInfo* info = decoded.as<CEventFileInfo>();
        QVERIFY(info);
        QVERIFY(info->isCompressed());
        QCOMPARE(info->getFileSize(), qint64(0));
        QVERIFY(info->getFileName().isNull());
        QCOMPARE(capture.matching(QStringLiteral("maybe scrambled")).size(), 0);
    }

    void objectsOfAnotherClassAreRefusedWhereAFieldIsExpected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // An event where an event's file information stands.
        QTest::newRow("event in event") << QByteArray(CGoldenBytes().frame(1000, 1).frame(1000, 1).nullObject());
        // A file information record, and a message, where a message's event stands.
        QTest::newRow("file info in message") << QByteArray(CGoldenBytes().frame(1000, 30).frame(4, 28));
        QTest::newRow("message in message") << QByteArray(CGoldenBytes().frame(1000, 30).frame(1000, 30));
    }

    void objectsOfAnotherClassAreRefusedWhereAFieldIsExpected()
    {
        QFETCH(QByteArray, bytes);
        CMessageCapture capture;
        const TRaised raised = raisedBy([&] { CDecoded decoded(bytes); });
        QVERIFY(raised.raised);
        QCOMPARE(raised.message, QStringLiteral("Parsed ClassType is not expected here!"));
        QVERIFY(!capture.contains(QStringLiteral("m_connectionCount")));
    }

    void deeplyNestedFramesCannotExhaustTheStack()
    {
        // Ten thousand message frames, each opening the next: refused at the second.
        QByteArray bytes;
        for (int i = 0; i < 10000; ++i)
            bytes += CGoldenBytes().frame(1000, 30).bytes();
        const TRaised raised = raisedBy([&] { CDecoded decoded(bytes); });
        QVERIFY(raised.raised);
    }

    void exceptionDescription()
    {
        try {
            raiseCDeserializeException("f", 1, "BaseType is not registered!", "Unknown Basetype");
        } catch (Exceptions::CDeserializeException* exception) {
            QCOMPARE(QString::fromLatin1(exception->getClassName()), QStringLiteral("CDeserializeException"));
            QVERIFY(QString::fromLatin1(exception->what()).contains(QStringLiteral("Unable to parse Stream")));
            QCOMPARE(exception->getPrimaryErrorCode(), -1);
            QCOMPARE(exception->getSecondaryErrorCode(), -1);
            QVERIFY(!exception->getCause());
            std::unique_ptr<CException> copy(exception->clone());
            QVERIFY(dynamic_cast<Exceptions::CDeserializeException*>(copy.get()));
            delete exception;
        }
    }
};

QTEST_GUILESS_MAIN(tst_ASerializeFactory)
#include "tst_ASerializeFactory.moc"
