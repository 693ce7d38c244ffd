#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "IniFile/CEncryptedXMLReader.h"
#include "cryptography/CStaticDataCrypter.h"

namespace
{
const QString kPassPhrase = QStringLiteral("reader test phrase");
const QByteArray kXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<root><name>first</name><inner><name>second</name></inner>"
                      "<item id=\"7\" kind=\"file\">text</item><empty></empty></root>");

QByteArray framed(const QByteArray& content)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << content;
    return out;
}

QByteArray formats(const QStringList& args, const QByteArray& input)
{
    const CToolProcess::TResult result = CToolProcess::python(QStringLiteral("tools/klformats.py"), args, input);
    if (!result.ok)
        qWarning() << "klformats failed:" << result.errors;
    return result.output;
}
} // namespace

class tst_CEncryptedXMLReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    CStaticDataCrypter m_Crypter{kPassPhrase};

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_Dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void plainFileLoadsWithoutDecryption()
    {
        CEncryptedXMLReader reader(&m_Crypter);
        CMessageCapture capture;
        QVERIFY(reader.readFileEncrypted(writeFile(QStringLiteral("plain.xml"), kXml)));
        QVERIFY(capture.contains(QStringLiteral("found non encrypted xml data ...")));
        QString value;
        QVERIFY(reader.getValue(QStringLiteral("item"), value));
        QCOMPARE(value, QStringLiteral("text"));
    }

    void framedPlainLoadsBothWays()
    {
        const QString path = writeFile(QStringLiteral("framed.xml"), framed(kXml));
        CEncryptedXMLReader reader(&m_Crypter);
        QVERIFY(reader.readFileEncrypted(path));
        CEncryptedXMLReader plainReader;
        QVERIFY(plainReader.readFileUnEncrypted(path));
        QString value;
        QVERIFY(plainReader.getValue(QStringLiteral("name"), value));
        QCOMPARE(value, QStringLiteral("first"));
    }

    // A file written by the independent codec: frame around the stored form.
    void independentlyEncryptedFileLoads()
    {
        const QByteArray keyHex = formats({QStringLiteral("key-static"), kPassPhrase}, QByteArray()).trimmed();
        const QByteArray stored = formats({QStringLiteral("stored-encrypt"), QString::fromLatin1(keyHex),
                                           QStringLiteral("f0e1d2c3b4a5968778695a4b3c2d1e0f")},
                                          kXml);
        const QString path = writeFile(QStringLiteral("foreign.xml"), formats({QStringLiteral("frame")}, stored));
        CEncryptedXMLReader reader(&m_Crypter);
        CMessageCapture capture;
        QVERIFY(reader.readFileEncrypted(path));
        QVERIFY(!capture.contains(QStringLiteral("found non encrypted xml data ...")));
        QString kind;
        QVERIFY(reader.getAttribute(QStringLiteral("item"), QStringLiteral("kind"), kind));
        QCOMPARE(kind, QStringLiteral("file"));
    }

    void unreadableContents_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + kXml << QStringLiteral("failed to decrypt ...");
        QTest::newRow("4096 zero bytes") << QByteArray(4096, '\0') << QStringLiteral("file only contains 4096 null values: ");
        QTest::newRow("framed zero bytes") << framed(QByteArray(4, '\0'))
                                           << QStringLiteral("file only contains 4 null values: ");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("empty file: \"");
        QTest::newRow("broken xml") << QByteArray("<?xml version=\"1.0\"?><a>") << QStringLiteral("failed to read in xml data");
    }

    void unreadableContents()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = writeFile(QStringLiteral("bad.xml"), content);
        CEncryptedXMLReader reader(&m_Crypter);
        CMessageCapture capture;
        QVERIFY(!reader.readFileEncrypted(path));
        QVERIFY2(capture.contains(message), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        if (message.startsWith(QStringLiteral("file only")))
            QVERIFY(capture.contains(message + path));
        QVERIFY(!reader.isLoaded());
    }

    void emptyFileUnencrypted()
    {
        CEncryptedXMLReader reader;
        CMessageCapture capture;
        QVERIFY(!reader.readFileUnEncrypted(writeFile(QStringLiteral("empty.xml"), QByteArray())));
        QVERIFY(capture.contains(QStringLiteral("failed to read in xml data")));
    }

    void missingFileAndCrypter()
    {
        CMessageCapture capture;
        CEncryptedXMLReader withoutCrypter;
        QVERIFY(!withoutCrypter.readFileEncrypted(writeFile(QStringLiteral("p.xml"), kXml)));
        QVERIFY(capture.contains(QStringLiteral("no encryption specified ...")));
        CEncryptedXMLReader reader(&m_Crypter);
        const QString missing = m_Dir.filePath(QStringLiteral("missing.xml"));
        QVERIFY(!reader.readFileEncrypted(missing));
        QVERIFY(capture.contains(QStringLiteral("failed to open \"") + missing + QLatin1Char('"')));
    }

    void deviceAndArrayForms()
    {
        QByteArray stored;
        QVERIFY(m_Crypter.encrypt(kXml, stored));
        QByteArray framedBytes = framed(stored);
        QBuffer buffer(&framedBytes);
        CEncryptedXMLReader reader(&m_Crypter);
        QVERIFY(reader.readEncrypted(&buffer));
        QVERIFY(!buffer.isOpen());
        QVERIFY(reader.readEncrypted(stored));
        CMessageCapture capture;
        QVERIFY(!reader.readEncrypted(static_cast<QIODevice*>(nullptr)));
        QVERIFY(capture.contains(QStringLiteral("failed to open device ...")));
        // Empty data counts as plain and fails at the parse.
        QVERIFY(!reader.readEncrypted(QByteArray()));
        QVERIFY(capture.contains(QStringLiteral("failed to read in xml data")));
    }

    void lookupsByTagName()
    {
        CEncryptedXMLReader reader;
        CMessageCapture capture;
        QString value(QStringLiteral("untouched"));
        QVERIFY(!reader.getValue(QStringLiteral("name"), value));
        QVERIFY(capture.contains(QStringLiteral("no data supplied ...")));
        QVERIFY(reader.loadInUnencryptedXMLByString(QString::fromUtf8(kXml)));

        // Document order: the outer element comes first.
        QVERIFY(reader.getValue(QStringLiteral("name"), value));
        QCOMPARE(value, QStringLiteral("first"));
        // Lookups are by name, never by path.
        QVERIFY(!reader.getValue(QStringLiteral("inner/name"), value));
        QVERIFY(capture.contains(QStringLiteral("tag \"inner/name\" not found ...")));
        QCOMPARE(value, QStringLiteral("first"));

        QVERIFY(reader.getAttribute(QStringLiteral("item"), QStringLiteral("absent"), value));
        QVERIFY(value.isEmpty());

        QMap<QString, QString> attributes{{QStringLiteral("other"), QStringLiteral("kept")}};
        QVERIFY(reader.getAttributes(QStringLiteral("item"), attributes));
        QCOMPARE(attributes.size(), 3);
        QCOMPARE(attributes.value(QStringLiteral("id")), QStringLiteral("7"));
        QCOMPARE(attributes.value(QStringLiteral("other")), QStringLiteral("kept"));
    }

    void replaceTextInMemory()
    {
        CEncryptedXMLReader reader;
        CMessageCapture capture;
        QVERIFY(!reader.replaceText(QStringLiteral("item"), QStringLiteral("x")));
        QVERIFY(capture.contains(QStringLiteral("ASSERT: \"m_IsLoaded\"")));
        QVERIFY(reader.loadInUnencryptedXMLByString(QString::fromUtf8(kXml)));
        QVERIFY(!reader.replaceText(QStringLiteral("empty"), QStringLiteral("x")));
        QVERIFY(reader.replaceText(QStringLiteral("item"), QStringLiteral("new text")));
        QDomDocument document;
        QVERIFY(reader.getDocument(document));
        QCOMPARE(document.elementsByTagName(QStringLiteral("item")).at(0).toElement().text(), QStringLiteral("new text"));
        QCOMPARE(document.elementsByTagName(QStringLiteral("empty")).at(0).childNodes().count(), 0);
        // The handle shares the document.
        document.documentElement().setAttribute(QStringLiteral("seen"), QStringLiteral("yes"));
        QString seen;
        QVERIFY(reader.getAttribute(QStringLiteral("root"), QStringLiteral("seen"), seen));
        QCOMPARE(seen, QStringLiteral("yes"));
    }

    void failedStringParseKeepsEarlierLoad()
    {
        CEncryptedXMLReader reader;
        QVERIFY(reader.loadInUnencryptedXMLByString(QString::fromUtf8(kXml)));
        CMessageCapture capture;
        QVERIFY(!reader.loadInUnencryptedXMLByString(QStringLiteral("<broken")));
        QVERIFY(capture.contains(QStringLiteral("Failed to parse the file into a DOM tree.")));
        QVERIFY(reader.isLoaded());
    }
};

QTEST_GUILESS_MAIN(tst_CEncryptedXMLReader)
#include "tst_CEncryptedXMLReader.moc"
