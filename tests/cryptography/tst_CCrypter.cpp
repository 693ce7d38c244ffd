#include <QtCrypto>
#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "cryptography/CCrypter.h"

namespace
{
QByteArray patternData(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 0x12345678u;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

// The cipher text from the openssl command line, for the same key, IV and input.
QByteArray opensslEncrypt(const QString& cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& in,
                          bool noPad)
{
    QStringList args{QStringLiteral("enc"), QStringLiteral("-") + cipher, QStringLiteral("-K"),
                     QString::fromLatin1(key.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())};
    if (noPad)
        args << QStringLiteral("-nopad");
    const CToolProcess::TResult result = CToolProcess::openssl(args, in);
    if (!result.ok)
        qWarning() << "openssl failed:" << result.errors;
    return result.output;
}

using Settings = CEncryptionSettings;
} // namespace

Q_DECLARE_METATYPE(CEncryptionSettings::TAlgorithm)
Q_DECLARE_METATYPE(CEncryptionSettings::TCipherMode)
Q_DECLARE_METATYPE(CEncryptionSettings::TPadding)

class tst_CCrypter : public QObject
{
    Q_OBJECT

private slots:
    void knownAnswersAgainstOpenssl_data()
    {
        QTest::addColumn<CEncryptionSettings::TAlgorithm>("algorithm");
        QTest::addColumn<CEncryptionSettings::TCipherMode>("mode");
        QTest::addColumn<CEncryptionSettings::TPadding>("padding");
        QTest::addColumn<QString>("opensslCipher");
        QTest::addColumn<int>("size");

        const QString aes256 = QStringLiteral("aes-256-cbc");
        for (int size : {0, 1, 15, 16, 17, 4 * 1024 * 1024})
            QTest::addRow("aes256-cbc-pkcs7 %d", size) << Settings::eAES256 << Settings::eCBC << Settings::ePKCS7 << aes256
                                                       << size;
        QTest::newRow("aes192-cbc-pkcs7") << Settings::eAES192 << Settings::eCBC << Settings::ePKCS7
                                          << QStringLiteral("aes-192-cbc") << 33;
        QTest::newRow("aes128-cbc-pkcs7") << Settings::eAES128 << Settings::eCBC << Settings::ePKCS7
                                          << QStringLiteral("aes-128-cbc") << 33;
        QTest::newRow("aes256-cbc-nopad") << Settings::eAES256 << Settings::eCBC << Settings::eNoPadding << aes256
                                          << 32;
        QTest::newRow("aes256-cfb") << Settings::eAES256 << Settings::eCFB << Settings::eNoPadding
                                    << QStringLiteral("aes-256-cfb") << 37;
        QTest::newRow("aes256-ofb") << Settings::eAES256 << Settings::eOFB << Settings::eNoPadding
                                    << QStringLiteral("aes-256-ofb") << 37;
        QTest::newRow("tripledes-cbc-nopad") << Settings::eTripleDES << Settings::eCBC << Settings::eNoPadding
                                             << QStringLiteral("des-ede3-cbc") << 24;
    }

    // One-shot and streamed encryption both give openssl's bytes, and decrypt back.
    void knownAnswersAgainstOpenssl()
    {
        QFETCH(CEncryptionSettings::TAlgorithm, algorithm);
        QFETCH(CEncryptionSettings::TCipherMode, mode);
        QFETCH(CEncryptionSettings::TPadding, padding);
        QFETCH(QString, opensslCipher);
        QFETCH(int, size);

        const Settings settings(algorithm, mode, padding);
        CCrypter crypter(settings);
        QByteArray key = patternData(settings.getKeyLength());
        QByteArray iv = patternData(settings.getIVLength()).toHex().left(settings.getIVLength());
        const QByteArray plain = patternData(size);
        const QByteArray expected = opensslEncrypt(opensslCipher, key, iv, plain, padding == Settings::eNoPadding);
        QVERIFY(!expected.isEmpty() || (size == 0 && padding == Settings::eNoPadding));

        QVERIFY(crypter.initEncryption(key, iv));
        QByteArray oneShot;
        QCOMPARE(crypter.encryptAll(plain, oneShot), !expected.isEmpty());
        QCOMPARE(oneShot.toHex(), expected.toHex());
        // Into a buffer that held a longer result before: exactly the new bytes.
        QByteArray reused(plain.size() + 100, 'z');
        QCOMPARE(crypter.encryptAll(plain, reused), !expected.isEmpty());
        QCOMPARE(reused.toHex(), expected.toHex());

        // The same bytes through update steps of odd sizes and the final step.
        QVERIFY(crypter.initEncryption(key, iv));
        QByteArray streamed;
        for (int pos = 0; pos < plain.size(); pos += 1000) {
            QByteArray piece;
            QVERIFY(crypter.encrypt(plain.mid(pos, 1000), piece));
            streamed += piece;
        }
        QByteArray last;
        QVERIFY(crypter.encryptFinal(last));
        QCOMPARE((streamed + last).toHex(), expected.toHex());

        QVERIFY(crypter.initDecryption(key, iv));
        QByteArray back = reused;
        QCOMPARE(crypter.decryptAll(expected, back), !plain.isEmpty());
        QCOMPARE(back, plain);
    }

    // Legacy block ciphers: the published vectors when the provider runs them,
    // otherwise a clean refusal at the first set-up.
    void legacyCipherVectors_data()
    {
        QTest::addColumn<CEncryptionSettings::TAlgorithm>("algorithm");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // Blowfish, the first and second of the standard ECB vectors (with a
        // zero IV, a CBC block equals the ECB block).
        QTest::newRow("blowfish zero") << Settings::eBlowfish << QByteArray::fromHex("0000000000000000")
                                       << QByteArray::fromHex("0000000000000000")
                                       << QByteArray::fromHex("0000000000000000")
                                       << QByteArray::fromHex("4ef997456198dd78");
        QTest::newRow("blowfish ones") << Settings::eBlowfish << QByteArray::fromHex("ffffffffffffffff")
                                       << QByteArray::fromHex("0000000000000000")
                                       << QByteArray::fromHex("ffffffffffffffff")
                                       << QByteArray::fromHex("51866fd5b85ecb8a");
        // DES in CBC mode, the FIPS 81 example.
        QTest::newRow("des fips81") << Settings::eDES << QByteArray::fromHex("0123456789abcdef")
                                    << QByteArray::fromHex("1234567890abcdef") << QByteArray("Now is the time for all ")
                                    << QByteArray::fromHex("e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    }

    void legacyCipherVectors()
    {
        QFETCH(CEncryptionSettings::TAlgorithm, algorithm);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);

        CMessageCapture capture;
        CCrypter crypter(Settings(algorithm, Settings::eCBC, Settings::ePKCS7));
        if (!crypter.initEncryption(key, iv)) {
            QVERIFY(capture.contains(QStringLiteral("no encryption initialized ...")));
            QSKIP("the installed provider does not run this cipher; refused cleanly");
        }
        // The update step of whole blocks holds nothing back.
        QByteArray out;
        QVERIFY(crypter.encrypt(plain, out));
        QCOMPARE(out.toHex(), cipher.toHex());
    }

    // A combination that no provider offers is refused with a clear message,
    // never kept as an object that fails on first use.
    void unavailableCombinationIsRefused()
    {
        const Settings settings(Settings::eTripleDES, Settings::eCBC, Settings::ePKCS7);
        if (QCA::isSupported("tripledes-cbc-pkcs7"))
            QSKIP("the installed provider offers this cipher");
        CMessageCapture capture;
        CCrypter crypter(settings);
        QVERIFY(capture.contains(QStringLiteral("cipher \"tripledes-cbc-pkcs7\" not supported by any provider ...")));
        QByteArray key, iv;
        QVERIFY(!crypter.initEncryption(key, iv));
        QCOMPARE(iv.size(), 8);
        QVERIFY(capture.contains(QStringLiteral("no encryption initialized ...")));
        QVERIFY(!crypter.validKeyLength(24));
    }

    void randomKeyAndIVWhenEmpty()
    {
        CCrypter crypter;
        QByteArray key1, iv1, key2, iv2;
        QVERIFY(crypter.initEncryption(key1, iv1));
        QVERIFY(crypter.initEncryption(key2, iv2));
        QCOMPARE(key1.size(), 32);
        QCOMPARE(iv1.size(), 16);
        QVERIFY(key1 != key2);
        QVERIFY(iv1 != iv2);

        CCrypter tripleDes(Settings(Settings::eTripleDES, Settings::eCBC, Settings::eNoPadding));
        QByteArray key3, iv3;
        QVERIFY(tripleDes.initEncryption(key3, iv3));
        QCOMPARE(key3.size(), 24);
        QCOMPARE(iv3.size(), 8);
    }

    void refusedSetUps_data()
    {
        QTest::addColumn<CEncryptionSettings::TAlgorithm>("algorithm");
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<int>("keySize");
        QTest::addColumn<int>("ivSize");
        QTest::addColumn<QString>("message");
        const QString ivMessage = QStringLiteral("initialization vector length is invalid ...");
        const QString keyMessage = QStringLiteral("key length is invalid ...");
        QTest::newRow("15-byte IV, encryption") << Settings::eAES256 << false << 32 << 15 << ivMessage;
        QTest::newRow("15-byte IV, decryption") << Settings::eAES256 << true << 32 << 15 << ivMessage;
        QTest::newRow("16-byte key under aes256") << Settings::eAES256 << true << 16 << 16 << keyMessage;
        QTest::newRow("unknown algorithm 9") << static_cast<Settings::TAlgorithm>(9) << false << 0 << 0 << ivMessage;
    }

    void refusedSetUps()
    {
        QFETCH(CEncryptionSettings::TAlgorithm, algorithm);
        QFETCH(bool, decrypt);
        QFETCH(int, keySize);
        QFETCH(int, ivSize);
        QFETCH(QString, message);

        CMessageCapture capture;
        CCrypter crypter{Settings(algorithm)};
        QByteArray key = patternData(keySize);
        QByteArray iv = patternData(ivSize);
        QVERIFY(!(decrypt ? crypter.initDecryption(key, iv) : crypter.initEncryption(key, iv)));
        QVERIFY2(capture.contains(message), qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

    void emptyInputUnderPKCS7()
    {
        CCrypter crypter;
        QByteArray key, iv;
        QVERIFY(crypter.initEncryption(key, iv));
        QByteArray block;
        QVERIFY(crypter.encryptAll(QByteArray(), block));
        QCOMPARE(block.size(), 16);
        // Same key and IV each time: one-shot calls restart the cipher.
        QByteArray again;
        QVERIFY(crypter.encryptAll(QByteArray(), again));
        QCOMPARE(again, block);

        QVERIFY(crypter.initDecryption(key, iv));
        QByteArray plain("left over");
        QVERIFY(!crypter.decryptAll(block, plain));
        QVERIFY(plain.isEmpty());
    }

    void wrongKeyOrDamagedPaddingFails()
    {
        CCrypter crypter;
        QByteArray key, iv;
        QVERIFY(crypter.initEncryption(key, iv));
        QByteArray cipherText;
        QVERIFY(crypter.encryptAll(QByteArray("a secret that spans two blocks."), cipherText));

        // Flipping the last byte of the next-to-last block breaks the padding
        // of the last block for certain.
        QByteArray damaged = cipherText;
        damaged[damaged.size() - 17] = static_cast<char>(damaged.at(damaged.size() - 17) ^ 0x5a);
        QVERIFY(crypter.initDecryption(key, iv));
        QByteArray out;
        CMessageCapture capture;
        QVERIFY(!crypter.decryptAll(damaged, out));
        QVERIFY(crypter.initDecryption(key, iv));
        QByteArray stepOut("kept");
        QVERIFY(crypter.decrypt(damaged, stepOut));
        QByteArray finalOut("kept");
        QVERIFY(!crypter.decryptFinal(finalOut));
        QCOMPARE(finalOut, QByteArray("kept"));
        QVERIFY(capture.contains(QStringLiteral("Error: failed to decrypt final block ... ")));
    }

    void settingsChangeRebuildsCipher()
    {
        CCrypter crypter;
        QVERIFY(crypter.setEncryptionSettings(Settings(Settings::eAES128)));
        QByteArray key, iv;
        QVERIFY(crypter.initEncryption(key, iv));
        QCOMPARE(key.size(), 16);
    }

    void randomHelpers()
    {
        CCrypter crypter;
        QCOMPARE(crypter.randomArray(33).size(), 33);
        QCOMPARE(CCrypter::staticRandomArray(7).size(), 7);
        QVERIFY(CCrypter::staticRandomArray(32) != CCrypter::staticRandomArray(32));
    }
};

QTEST_GUILESS_MAIN(tst_CCrypter)
#include "tst_CCrypter.moc"
