// Fuzz target of the stored crypter form and the encrypted XML reader, which
// every encrypted file of the program goes through (key files, cookie files,
// settings): any bytes are read to a document or refused, never more.
//
// The first byte picks the reader:
//   0  CStoredCrypterForm::read of the rest
//   1  CEncryptedXMLReader::readEncrypted of the rest as a byte array
//   2  the same from a device, in the framed form of a file
//   3  the rest as plain text, stored encrypted here and read back: the
//      parse and the lookups behind a decryption that succeeds
//   4  the rest as plain XML text
#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDomDocument>
#include <QMap>
#include <cstdint>
#include <cstdlib>

#include "IniFile/CEncryptedXMLReader.h"
#include "cryptography/CCrypter.h"
#include "cryptography/CStaticDataCrypter.h"
#include "cryptography/CStoredCrypterForm.h"
#include "fuzzSeeds.h"

namespace
{
const QString kPassPhrase = QStringLiteral("fuzzing pass phrase");
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

CStaticDataCrypter& crypter()
{
    static CStaticDataCrypter* instance = new CStaticDataCrypter(kPassPhrase);
    return *instance;
}

QByteArray stored(const QByteArray& plain)
{
    QByteArray out;
    crypter().encrypt(plain, out);
    return out;
}

QByteArray framed(const QByteArray& data)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << data;
    return out;
}

void lookUp(CEncryptedXMLReader& reader)
{
    QString value;
    QMap<QString, QString> attributes;
    QDomDocument document;
    reader.getValue(QStringLiteral("name"), value);
    reader.getAttribute(QStringLiteral("server"), QStringLiteral("type"), value);
    reader.getAttributes(QStringLiteral("server"), attributes);
    reader.getDocument(document);
}

const QByteArray kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<key version=\"2\"><name>depot</name>"
                             "<server type=\"3\" port=\"443\">dav.example</server></key>";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::quiet);
    QByteArray key = kKey, iv, form;
    CCrypter plain;
    CStoredCrypterForm::write(plain, key, iv, "a secret", form);
    fuzz::writeSeeds({fuzz::withMode(0, form), fuzz::withMode(1, stored(kDocument)),
                      fuzz::withMode(2, framed(stored(kDocument))), fuzz::withMode(3, kDocument),
                      fuzz::withMode(4, kDocument)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 5;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    switch (mode) {
    case 0: {
        CCrypter cipher;
        QByteArray out;
        // The plain text of a CBC cipher text is never longer than it.
        fuzz::require(!CStoredCrypterForm::read(cipher, kKey, bytes, out) || out.size() < bytes.size(),
                      "the plain text is shorter than its stored form");
        break;
    }
    case 1:
    case 3: {
        CEncryptedXMLReader reader(&crypter());
        const bool loaded = reader.readEncrypted(mode == 1 ? bytes : stored(bytes));
        fuzz::require(loaded == reader.isLoaded(), "the result and the loaded state agree");
        lookUp(reader);
        break;
    }
    case 2: {
        QBuffer device;
        device.setData(bytes);
        CEncryptedXMLReader reader(&crypter());
        reader.readEncrypted(&device);
        lookUp(reader);
        break;
    }
    default: {
        CEncryptedXMLReader reader;
        reader.loadInUnencryptedXMLByString(QString::fromUtf8(bytes));
        lookUp(reader);
        break;
    }
    }
    return 0;
}
