#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "cryptography/CStaticDataCrypter.h"

namespace
{
const QString kPassPhrase = QStringLiteral("writer test phrase");

class CFailingEncryption : public IEncryption
{
public:
    bool encrypt(const QByteArray&, QByteArray&) override { return false; }
    bool decrypt(const QByteArray&, QByteArray&) override { return false; }
};

void writeDocument(CEncryptedXMLWriter& writer)
{
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("startUp"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2"));
    writer.writeTextElement(QStringLiteral("device"), QStringLiteral("Gerät 1"));
    writer.writeEndElement();
    writer.writeEndDocument();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class tst_CEncryptedXMLWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    CStaticDataCrypter m_Crypter{kPassPhrase};

private slots:
    void documentStartsWithDeclaration()
    {
        CEncryptedXMLWriter writer(&m_Crypter);
        writeDocument(writer);
        QVERIFY(writer.getData().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(!CEncryptedXMLReader::isEncrypted(writer.getData()));
    }

    // The file is the array framed by its length; the independent codec reads it.
    void fileAndArrayForms()
    {
        CEncryptedXMLWriter writer(&m_Crypter);
        writeDocument(writer);
        QByteArray bare;
        QVERIFY(writer.writeEncrypted(&bare));
        const QString path = m_Dir.filePath(QStringLiteral("startUp.xml"));
        QVERIFY(writer.writeFileEncrypted(path));
        const QByteArray file = readAll(path);
        QCOMPARE(file.size(), bare.size() + 4);
        QCOMPARE(qFromBigEndian<quint32>(file.constData()), quint32(file.size() - 4));

        const CToolProcess::TResult key =
            CToolProcess::python(QStringLiteral("tools/klformats.py"), {QStringLiteral("key-static"), kPassPhrase});
        const CToolProcess::TResult plain = CToolProcess::python(
            QStringLiteral("tools/klformats.py"),
            {QStringLiteral("stored-decrypt"), QString::fromLatin1(key.output.trimmed())}, file.mid(4));
        QVERIFY2(plain.ok, plain.errors.constData());
        QCOMPARE(plain.output, writer.getData());

        CEncryptedXMLReader fromArray(&m_Crypter);
        QVERIFY(fromArray.readEncrypted(bare));
        CEncryptedXMLReader fromFile(&m_Crypter);
        QVERIFY(fromFile.readFileEncrypted(path));
        QString device;
        QVERIFY(fromFile.getValue(QStringLiteral("device"), device));
        QCOMPARE(device, QStringLiteral("Gerät 1"));
    }

    void deviceForm()
    {
        CEncryptedXMLWriter writer(&m_Crypter);
        writeDocument(writer);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(writer.writeEncrypted(&buffer));
        QVERIFY(!buffer.isOpen());
        CEncryptedXMLReader reader(&m_Crypter);
        QVERIFY(reader.readEncrypted(&buffer));

        CMessageCapture capture;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(!writer.writeEncrypted(&buffer));
        QVERIFY(capture.contains(QStringLiteral("no device specified ...")));
    }

    void failedEncryptionLeavesFileUnchanged()
    {
        const QString path = m_Dir.filePath(QStringLiteral("keep.xml"));
        CEncryptedXMLWriter good(&m_Crypter);
        writeDocument(good);
        QVERIFY(good.writeFileEncrypted(path));
        const QByteArray before = readAll(path);

        CFailingEncryption failing;
        CEncryptedXMLWriter writer(&failing);
        writeDocument(writer);
        CMessageCapture capture;
        QVERIFY(!writer.writeFileEncrypted(path));
        QVERIFY(capture.contains(QStringLiteral("failed to encrypt ...")));
        QCOMPARE(readAll(path), before);
    }

    void refusals()
    {
        CMessageCapture capture;
        CEncryptedXMLWriter empty(&m_Crypter);
        QVERIFY(!empty.writeFileUnencrypted(m_Dir.filePath(QStringLiteral("e.xml"))));
        QVERIFY(capture.contains(QStringLiteral("nothing to save ...")));
        QVERIFY(!empty.writeFileEncrypted(m_Dir.filePath(QStringLiteral("e.xml"))));
        QVERIFY(capture.contains(QStringLiteral("nothing to encrypt ...")));

        CEncryptedXMLWriter noCrypter;
        writeDocument(noCrypter);
        QByteArray out;
        QVERIFY(!noCrypter.writeEncrypted(&out));
        QVERIFY(capture.contains(QStringLiteral("no encryption specified ...")));
        QVERIFY(noCrypter.writeEncrypted(&out, &m_Crypter));
        QVERIFY(!noCrypter.writeEncrypted(static_cast<QByteArray*>(nullptr), &m_Crypter));
        QVERIFY(capture.contains(QStringLiteral("no array specified ...")));

        const QString unwritable = m_Dir.filePath(QStringLiteral("missing/sub/x.xml"));
        QVERIFY(!noCrypter.writeFileUnencrypted(unwritable));
        QVERIFY(capture.contains(QStringLiteral("failed to open/create \"") + unwritable + QLatin1Char('"')));
    }

    void plainFileIsTheTextItself()
    {
        CEncryptedXMLWriter writer;
        writeDocument(writer);
        const QString path = m_Dir.filePath(QStringLiteral("plain.xml"));
        QVERIFY(writer.writeFileUnencrypted(path));
        QCOMPARE(readAll(path), writer.getData());
        // Saving does not clear the text: a second save writes it again.
        QVERIFY(writer.writeFileUnencrypted(path));
        QCOMPARE(readAll(path), writer.getData());
    }
};

QTEST_GUILESS_MAIN(tst_CEncryptedXMLWriter)
#include "tst_CEncryptedXMLWriter.moc"
