// The value conversions carried by the signal sets, and the serialisation
// stream operators that sit beside them.

#include <QtTest>

#include "KL2Interfaces/IArchiveCacheProgressInfoConsumer.h"
#include "KL2Interfaces/IArchiveCacheProgressInfoProducer.h"
#include "KL2Interfaces/IFSFilterInfoConsumer.h"
#include "KL2Interfaces/IStatusInfoConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "KL2Interfaces/ISerializableStream.h"
#include "ReaderWriter/EventsAndMessages/ISerializable.h"

namespace
{
class CTwoFields : public ISerializable
{
public:
    QDataStream& serializeObject(QDataStream& stream) override { return stream << qint32(7) << quint8(9); }
    QDataStream& deSerializeObject(QDataStream& stream, quint8) override { return stream; }
    quint8 getClassType() const override { return 1; }
    int getVersion() const override { return 1; }
    int setStreamVersion(int version) override { return 1 - version; }
    unsigned int getSpaceID() const override { return 0; }
    void serializeXml(CSerializeXmlFactory*) override {}
};
} // namespace

class tst_CModuleTypes : public QObject
{
    Q_OBJECT

private slots:
    void moduleTypes_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0u << 0 << "None";
        QTest::newRow("1") << 1u << 1 << "WatcherDeamon";
        QTest::newRow("3") << 3u << -1 << "Undefined";
        QTest::newRow("64") << 64u << 64 << "RuleEngineTrigger";
        QTest::newRow("1024") << 1024u << 1024 << "SocketAPI";
        QTest::newRow("2048") << 2048u << 2048 << "ArchiveManager";
        QTest::newRow("4096") << 4096u << -1 << "Undefined";
        QTest::newRow("-1") << quint32(-1) << -1 << "Undefined";
    }

    void moduleTypes()
    {
        QFETCH(quint32, value);
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(int(IStatusInfoProducer::toModuleType(value)), type);
        QCOMPARE(int(IStatusInfoConsumer::toModuleType(value)), type);
        QCOMPARE(IStatusInfoConsumer::moduleTypeName(IStatusInfoConsumer::toModuleType(value)), name);
        QCOMPARE(IStatusInfoProducer::moduleTypeName(static_cast<CModuleTypes::TModuleType>(value)), name);
    }

    void archiveFolders_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0u << 0u << "undefined";
        QTest::newRow("1") << 1u << 1u << "archive";
        QTest::newRow("3") << 3u << 3u << "tempCompare";
        QTest::newRow("6") << 6u << 6u << "publish";
        QTest::newRow("7") << 7u << 0u << "undefined";
    }

    void archiveFolders()
    {
        QFETCH(quint32, value);
        QFETCH(quint32, type);
        QFETCH(QString, name);
        QCOMPARE(quint32(IArchiveCacheProgressInfoConsumer::toArchiveFolderType(value)), type);
        QCOMPARE(quint32(IArchiveCacheProgressInfoProducer::toArchiveFolderType(value)), type);
        QCOMPARE(IArchiveCacheProgressInfoConsumer::archiveFolderName(static_cast<TArchiveFolderType>(value)), name);
    }

    void filterCodes_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("code");
        QTest::newRow("1") << 1u << 1;
        QTest::newRow("6") << 6u << 6;
        QTest::newRow("-1") << 4294967295u << -1;
        QTest::newRow("-2") << 4294967294u << -2;
        QTest::newRow("0") << 0u << 0;
        QTest::newRow("7") << 7u << 0;
        QTest::newRow("-3") << 4294967293u << 0;
    }

    void filterCodes()
    {
        QFETCH(quint32, value);
        QFETCH(int, code);
        QCOMPARE(IFSFilterInfoConsumer::toFilterType(value), code);
    }

    void serialisationOperators()
    {
        QByteArray bytes;
        CTwoFields object;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << object;
        }
        QCOMPARE(bytes, QByteArray::fromHex("0000000709"));
        QDataStream in(bytes);
        QCOMPARE(readSerializedHeader(in), 7);
        QCOMPARE(readSerializedTag(in), quint8(9));
        QDataStream again(bytes);
        try {
            again >> object;
            QFAIL("reading through the operator must be refused");
        } catch (const char* text) {
            QCOMPARE(QString::fromLatin1(text),
                     QStringLiteral("use directly ISerializable::deSerializeObject(stream, streamVerstion) !"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CModuleTypes)
#include "tst_CModuleTypes.moc"
