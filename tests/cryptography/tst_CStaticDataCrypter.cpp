#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "cryptography/CStaticDataCrypter.h"
#include "cryptography/CUserSpecificDataCrypter.h"

namespace
{
const QString kPassPhrase = QStringLiteral("Grüße, geheim");

QByteArray formats(const QStringList& args, const QByteArray& input = QByteArray())
{
    const CToolProcess::TResult result = CToolProcess::python(QStringLiteral("tools/klformats.py"), args, input);
    if (!result.ok)
        qWarning() << "klformats failed:" << result.errors;
    return result.output;
}

QByteArray staticKeyHex(const QString& passPhrase)
{
    return formats({QStringLiteral("key-static"), passPhrase}).trimmed();
}
} // namespace

class tst_CStaticDataCrypter : public QObject
{
    Q_OBJECT

private slots:
    void storedFormLayout_data()
    {
        QTest::addColumn<int>("inputSize");
        QTest::addColumn<int>("outputSize");
        QTest::newRow("1 byte") << 1 << 40;
        QTest::newRow("15 bytes") << 15 << 40;
        QTest::newRow("16 bytes") << 16 << 56;
        QTest::newRow("1000 bytes") << 1000 << 24 + 16 * (1000 / 16 + 1);
    }

    void storedFormLayout()
    {
        QFETCH(int, inputSize);
        QFETCH(int, outputSize);
        CStaticDataCrypter crypter(kPassPhrase);
        const QByteArray plain(inputSize, 'x');
        QByteArray out;
        QVERIFY(crypter.encrypt(plain, out));
        QCOMPARE(out.size(), outputSize);
        QCOMPARE(out.left(4).toHex(), QByteArray("00000010"));
        const quint32 cipherLength = qFromBigEndian<quint32>(out.constData() + 20);
        QCOMPARE(int(cipherLength), outputSize - 24);
    }

    // openssl, keyed with SHA-256 of the Latin-1 passphrase, reads what the
    // crypter writes, and the crypter reads what the independent writer makes.
    void interoperatesWithIndependentCodec()
    {
        const QByteArray keyHex = staticKeyHex(kPassPhrase);
        QCOMPARE(keyHex.size(), 64);
        const QByteArray plain("<?xml version=\"1.0\"?><a>Käse</a>");

        CStaticDataCrypter crypter(kPassPhrase);
        QByteArray stored;
        QVERIFY(crypter.encrypt(plain, stored));
        QCOMPARE(formats({QStringLiteral("stored-decrypt"), QString::fromLatin1(keyHex)}, stored), plain);

        const QByteArray foreign = formats(
            {QStringLiteral("stored-encrypt"), QString::fromLatin1(keyHex), QStringLiteral("000102030405060708090a0b0c0d0e0f")},
            plain);
        QByteArray back;
        QVERIFY(crypter.decrypt(foreign, back));
        QCOMPARE(back, plain);
    }

    void freshIVPerCall()
    {
        CStaticDataCrypter crypter(kPassPhrase);
        const QByteArray plain("same input");
        QByteArray first, second;
        QVERIFY(crypter.encrypt(plain, first));
        QVERIFY(crypter.encrypt(plain, second));
        QVERIFY(first != second);
        CStaticDataCrypter other(kPassPhrase);
        QByteArray a, b;
        QVERIFY(other.decrypt(first, a));
        QVERIFY(other.decrypt(second, b));
        QCOMPARE(a, plain);
        QCOMPARE(b, plain);
    }

    void passphraseCaseMatters()
    {
        CStaticDataCrypter lower(QStringLiteral("secret"));
        CStaticDataCrypter upper(QStringLiteral("SECRET"));
        QByteArray key1, iv1, key2, iv2, out;
        QVERIFY(lower.encrypt(QByteArray("x"), out, key1, iv1));
        QVERIFY(upper.encrypt(QByteArray("x"), out, key2, iv2));
        QVERIFY(key1 != key2);
    }

    // With a fixed IV the outcome is fixed: this cipher text's padding does not
    // check out under the user-keyed key of the same passphrase.
    void userKeyedCrypterCannotRead()
    {
        CStaticDataCrypter crypter(kPassPhrase);
        QByteArray key;
        QByteArray iv = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QByteArray stored;
        QVERIFY(crypter.encrypt(QByteArray("meant for every installation"), stored, key, iv));
        CUserSpecificDataCrypter user(QStringLiteral("someone"), kPassPhrase);
        CMessageCapture capture;
        QByteArray out;
        QVERIFY(!user.decrypt(stored, out));
        QVERIFY(capture.contains(QStringLiteral("failed to decrypt ...")));
    }

    void defaultConstructorNeedsPassphrase()
    {
        CStaticDataCrypter crypter;
        CMessageCapture capture;
        QByteArray out;
        QVERIFY(!crypter.encrypt(QByteArray("x"), out));
        QVERIFY(capture.contains(QStringLiteral("no passphrase supplied ...")));
        QVERIFY(crypter.setPassPhrase(kPassPhrase));
        QVERIFY(crypter.encrypt(QByteArray("x"), out));
        QByteArray back;
        QVERIFY(crypter.decrypt(out, back));
        QCOMPARE(back, QByteArray("x"));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty to encrypt") << true << QByteArray() << QStringList{QStringLiteral("nothing to encrypt ...")};
        QTest::newRow("empty to decrypt") << false << QByteArray() << QStringList{QStringLiteral("nothing to decrypt ...")};
        QTest::newRow("3 bytes") << false << QByteArray("abc")
                                 << QStringList{QStringLiteral("initialization vector length is invalid ..."),
                                                QStringLiteral("failed to init decryption ...")};
    }

    void refusals()
    {
        QFETCH(bool, encrypt);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, messages);
        CStaticDataCrypter crypter(kPassPhrase);
        CMessageCapture capture;
        QByteArray out;
        QVERIFY(!(encrypt ? crypter.encrypt(input, out) : crypter.decrypt(input, out)));
        const QStringList logged = capture.messages(QtCriticalMsg);
        QCOMPARE(logged.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(logged.at(i).endsWith(messages.at(i)), qPrintable(logged.at(i)));
    }

    void truncatedFormFails()
    {
        CStaticDataCrypter crypter(kPassPhrase);
        QByteArray stored;
        QVERIFY(crypter.encrypt(QByteArray("some text"), stored));
        CMessageCapture capture;
        QByteArray out;
        QVERIFY(!crypter.decrypt(stored.left(20), out));
        QVERIFY(capture.contains(QStringLiteral("failed to decrypt ...")));
        QVERIFY(!crypter.decrypt(stored.left(stored.size() - 1), out));
    }

    // The personal-server variant: bare cipher text under the hex MD5 key.
    // Blocks after the first decrypt correctly with any IV, which checks the key.
    void personalServerVariant()
    {
        CStaticDataCrypter crypter(kPassPhrase);
        const QByteArray plain(40, 'k');
        QByteArray bare;
        QVERIFY(crypter.encryptKLPS(plain, bare));
        QCOMPARE(bare.size(), 48);

        const QByteArray md5Hex =
            QCryptographicHash::hash(kPassPhrase.toLatin1(), QCryptographicHash::Md5).toHex().toUpper();
        const CToolProcess::TResult result = CToolProcess::openssl(
            {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-nopad"),
             QStringLiteral("-K"), QString::fromLatin1(md5Hex.toHex()), QStringLiteral("-iv"),
             QStringLiteral("00000000000000000000000000000000")},
            bare);
        QVERIFY2(result.ok, result.errors.constData());
        QCOMPARE(result.output.mid(16), QByteArray(24, 'k') + QByteArray(8, '\x08'));

        // The stored form still uses the SHA-256 key.
        QByteArray stored;
        QVERIFY(crypter.encrypt(plain, stored));
        QCOMPARE(formats({QStringLiteral("stored-decrypt"), QString::fromLatin1(staticKeyHex(kPassPhrase))}, stored),
                 plain);
    }

    void settingsChangeDerivesNewKeyLength()
    {
        CStaticDataCrypter crypter(kPassPhrase);
        QVERIFY(crypter.setEncryptionSettings(CEncryptionSettings(CEncryptionSettings::eAES128)));
        QByteArray key, iv, out;
        QVERIFY(crypter.encrypt(QByteArray("x"), out, key, iv));
        QCOMPARE(key.size(), 16);
        QCOMPARE(key.toHex(), staticKeyHex(kPassPhrase).left(32));
        QByteArray back;
        QVERIFY(crypter.decrypt(out, back));
        QCOMPARE(back, QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(tst_CStaticDataCrypter)
#include "tst_CStaticDataCrypter.moc"
