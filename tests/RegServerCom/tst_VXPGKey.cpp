#include <QtTest>

#include <openssl/bn.h>

#include "RegServerCom/CSBase64.h"
#include "RegServerCom/CSDH.h"
#include "RegServerCom/VXPGKey.h"

namespace {
const QByteArray kPassphrase("store passphrase of the test");
const QByteArray kPassword("device key password");

QByteArray makeKey(VXPGKey& key, const QByteArray& password)
{
    if (!key.generate(256, "3#", "Test User", "made by the test", "4711::Server"))
        return QByteArray();
    return key.writeBlock(kPassphrase, password);
}

// The decrypted inner text of a key block.
QByteArray innerText(const QByteArray& block, const QByteArray& passphrase = kPassphrase)
{
    CSError error;
    return VXPGKey::aesDecode(VXPGKey::md5(passphrase), base64Decode(VXPGKey::armouredBody(block)), error);
}

QByteArray wrapInner(const QByteArray& inner, const QByteArray& type)
{
    CSError error;
    return "-----BEGIN VXPG " + type + " KEY BLOCK-----\r\nVersion: 1.0\r\n\r\n"
           + base64Encode(VXPGKey::aesEncode(VXPGKey::md5(kPassphrase), inner, error), 76) + "\r\n-----END VXPG "
           + type + " KEY BLOCK-----";
}
}

class tst_VXPGKey : public QObject
{
    Q_OBJECT

private slots:
    void aPrivateBlockUnlockedDecryptsWhatItsPublicBlockEncrypted()
    {
        VXPGKey owner;
        const QByteArray privateBlock = makeKey(owner, kPassword);
        const QByteArray publicBlock = owner.writeBlock(kPassphrase, QByteArray());
        QVERIFY(privateBlock.startsWith("-----BEGIN VXPG PRIVATE KEY BLOCK-----\r\nVersion: 1.0\r\n\r\n"));
        QVERIFY(privateBlock.endsWith("\r\n-----END VXPG PRIVATE KEY BLOCK-----"));
        QVERIFY(publicBlock.startsWith("-----BEGIN VXPG PUBLIC KEY BLOCK-----\r\n"));
        QVERIFY(publicBlock.endsWith("-----END VXPG PUBLIC KEY BLOCK-----"));

        const QByteArray inner = innerText(publicBlock);
        QVERIFY(inner.startsWith("version=1.0/DH-256/AES-256\r\nkey-code=3#\r\nname=Test User\r\n"
                                 "comment=made by the test\r\ndevicename=4711::Server\r\ndh-prime-number="));
        QVERIFY(!inner.contains("dh-private-key="));
        QVERIFY(innerText(privateBlock).contains("dh-private-key="));
        // Body lines of 76 characters.
        const QList<QByteArray> lines = VXPGKey::armouredBody(privateBlock).split('\n');
        QCOMPARE(lines.first().size(), 77);

        const QByteArray data("statistics request\0with a zero", 30);
        VXPGKey recipient;
        QVERIFY(recipient.readBlock(kPassphrase, publicBlock, true));
        const QByteArray message = recipient.encryptMessage(data);
        QVERIFY(message.startsWith("-----BEGIN VXPG MESSAGE-----\r\nVersion: 1.0\r\nKey-Code: 3#\r\n\r\n"));
        QVERIFY(message.endsWith("\r\n-----END VXPG MESSAGE-----\r\n"));
        const QByteArray innerMessage = base64Decode(VXPGKey::armouredBody(message));
        QVERIFY(innerMessage.startsWith("version=1.0/DH-256/AES-256\r\nkey-code=3#\r\npublic-key="));

        VXPGKey locked;
        QVERIFY(locked.readBlock(kPassphrase, privateBlock, false));
        QVERIFY(!locked.isPublicKey());
        QCOMPARE(locked.decryptMessage(message, kPassword), data);
        // The AES stream is 22 bytes longer than the data.
        QCOMPARE(innerMessage.size() - innerMessage.indexOf("\r\n\r\n") - 4, data.size() + 22);
    }

    void aWrongPasswordOrPassphraseDoesNotOpenTheKey()
    {
        VXPGKey owner;
        const QByteArray privateBlock = makeKey(owner, kPassword);
        VXPGKey other;
        QVERIFY(!other.readBlock("another passphrase", privateBlock, false));
        QVERIFY(other.error().code() < 0);

        VXPGKey recipient;
        QVERIFY(recipient.readBlock(kPassphrase, owner.writeBlock(kPassphrase, QByteArray()), false));
        QVERIFY(recipient.isPublicKey());
        const QByteArray message = recipient.encryptMessage("secret");
        VXPGKey locked;
        QVERIFY(locked.readBlock(kPassphrase, privateBlock, false));
        QVERIFY(locked.decryptMessage(message, "wrong password").isEmpty());
        QCOMPARE(locked.error().code(), -13);
        // A public key cannot decrypt.
        QVERIFY(recipient.decryptMessage(message, kPassword).isEmpty());
        QCOMPARE(recipient.error().code(), VXPGKey::kErrorPrivateRequired);
        QVERIFY(recipient.writeBlock(kPassphrase, kPassword).isEmpty());
        QCOMPARE(recipient.error().code(), VXPGKey::kErrorPrivateRequired);
    }

    void aLockedKeyIsWrittenWithItsPrivateFieldUnchanged()
    {
        VXPGKey owner;
        const QByteArray privateBlock = makeKey(owner, kPassword);
        VXPGKey locked;
        QVERIFY(locked.readBlock(kPassphrase, privateBlock, false));
        const QByteArray again = locked.writeBlock(kPassphrase, "any password");
        QByteArray before, after;
        QVERIFY(VXPGKey::field(innerText(privateBlock), "dh-private-key", before));
        QVERIFY(VXPGKey::field(innerText(again), "dh-private-key", after));
        QCOMPARE(after, before);
    }

    void damagedBlocksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("other sizes") << QByteArray("1.0/DH-256/AES-256") << QByteArray("1.0/DH-512/AES-512")
                                     << VXPGKey::kErrorIncompatible << QByteArray("DH-512/AES-512");
        QTest::newRow("no comment") << QByteArray("\r\ncomment=") << QByteArray("\r\ncommant=") << VXPGKey::kErrorExtract
                                 << QByteArray("Cannot extract key information, check password");
        QTest::newRow("no public value") << QByteArray("dh-public-key=") << QByteArray("dh-publik-key=")
                                         << VXPGKey::kErrorExtract << QByteArray("check password");
    }

    void damagedBlocksAreRefused()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        VXPGKey owner;
        const QByteArray inner = innerText(makeKey(owner, QByteArray()));
        QVERIFY(inner.contains(from));
        VXPGKey key;
        QVERIFY(!key.readBlock(kPassphrase, wrapInner(QByteArray(inner).replace(from, to), "PUBLIC"), true));
        QCOMPARE(key.error().code(), code);
        QVERIFY2(key.error().message().contains(text), key.error().message().constData());
    }

    void aBlockWithoutEmptyLineReadsAsNothing()
    {
        VXPGKey owner;
        QByteArray block = makeKey(owner, QByteArray());
        block.replace("\r\n\r\n", "\r\n");
        VXPGKey key;
        QVERIFY(!key.readBlock(kPassphrase, block, true));
        QVERIFY(key.error().failed());
    }

    void dhParameterSizesOutsideTheRangeAreRefused_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("50001") << 50001 << false;
    }

    void dhParameterSizesOutsideTheRangeAreRefused()
    {
        QFETCH(int, bytes);
        QFETCH(bool, accepted);
        CSDH dh;
        QCOMPARE(dh.generateParameters(bytes), accepted);
        if (!accepted) {
            QCOMPARE(dh.error().code(), -10);
            QCOMPARE(dh.error().message(), QByteArray("Diffie/Hellmen: input out of range"));
        }
    }

    void dhNeedsItsValuesBeforeUse()
    {
        CSDH dh;
        QCOMPARE(dh.getGenerator(), 0ul);
        QCOMPARE(dh.error().code(), -13);
        QVERIFY(dh.generateParameters(32));
        QVERIFY(dh.computeKey(QByteArray(1, '\x07')).isEmpty());
        QCOMPARE(dh.error().code(), -13);
        const unsigned long g = dh.getGenerator();
        QVERIFY(g == 2 || g == 5);
        QCOMPARE(dh.size(), 32);
    }

    // Both sides agree, and a secret with leading zero bytes is padded at
    // its end, as peers compute it.
    void sharedSecretsAgreeAndArePaddedAtTheEnd()
    {
        CSDH a;
        QVERIFY(a.generateParameters(32));
        bool sawShort = false;
        for (int round = 0; round < 4000 && !sawShort; ++round) {
            CSDH b;
            QVERIFY(b.setPrime(a.getPrime()));
            QVERIFY(b.setGenerator(a.getGenerator()));
            QVERIFY(a.generateKey());
            QVERIFY(b.generateKey());
            const QByteArray ab = a.computeKey(b.getPublicKey());
            QCOMPARE(ab.size(), 32);
            QCOMPARE(b.computeKey(a.getPublicKey()), ab);

            // The plain big-endian value of the same secret.
            BN_CTX* ctx = BN_CTX_new();
            BIGNUM* p = BN_bin2bn(reinterpret_cast<const unsigned char*>(a.getPrime().constData()), 32, nullptr);
            const QByteArray priv = a.getPrivateKey();
            const QByteArray pub = b.getPublicKey();
            BIGNUM* x = BN_bin2bn(reinterpret_cast<const unsigned char*>(priv.constData()), priv.size(), nullptr);
            BIGNUM* y = BN_bin2bn(reinterpret_cast<const unsigned char*>(pub.constData()), pub.size(), nullptr);
            BIGNUM* s = BN_new();
            BN_mod_exp(s, y, x, p, ctx);
            QByteArray plain(BN_num_bytes(s), '\0');
            BN_bn2bin(s, reinterpret_cast<unsigned char*>(plain.data()));
            BN_free(s);
            BN_clear_free(x);
            BN_free(y);
            BN_free(p);
            BN_CTX_free(ctx);
            QCOMPARE(ab.left(plain.size()), plain);
            if (plain.size() < 32) {
                sawShort = true;
                QCOMPARE(ab.mid(plain.size()), QByteArray(32 - plain.size(), '\0'));
            }
        }
        QVERIFY(sawShort);
    }

    void base64LinesAreJoinedByCrLf()
    {
        QCOMPARE(base64Encode(QByteArray(57, 'x'), 76).size(), 76);
        const QByteArray two = base64Encode(QByteArray(58, 'x'), 76);
        QCOMPARE(two.size(), 76 + 2 + 4);
        QCOMPARE(two.mid(76, 2), QByteArray("\r\n"));
        QVERIFY(two.endsWith("=="));
        QCOMPARE(base64Decode(" " + two.left(40) + "\r\n " + two.mid(40)), QByteArray(58, 'x'));
        QVERIFY(base64Encode(QByteArray(), 76).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_VXPGKey)
#include "tst_VXPGKey.moc"
