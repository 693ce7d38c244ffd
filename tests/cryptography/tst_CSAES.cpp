#include <QtTest>

#include <openssl/evp.h>

#include "cryptography/CSAESBuffer.h"
#include "cryptography/CSAESFile.h"

namespace
{
const QByteArray kKey = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");

// A reference codec of the format, written from its description: single
// AES blocks through openssl's ECB, the rest by the format's formulas.
class CReference
{
public:
    static QByteArray block(const QByteArray& key, const QByteArray& in, bool encrypt)
    {
        const EVP_CIPHER* cipher =
            key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_CipherInit_ex(context, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                          encrypt);
        EVP_CIPHER_CTX_set_padding(context, 0);
        QByteArray out(32, '\0');
        int length = 0;
        EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                         reinterpret_cast<const unsigned char*>(in.constData()), 16);
        EVP_CIPHER_CTX_free(context);
        return out.left(16);
    }
    static QByteArray xored(const QByteArray& a, const QByteArray& b)
    {
        QByteArray out(qMin(a.size(), b.size()), '\0');
        for (int i = 0; i < out.size(); ++i)
            out[i] = static_cast<char>(a.at(i) ^ b.at(i));
        return out;
    }

    static QByteArray encode(const QByteArray& key, const QByteArray& iv, const QByteArray& plain)
    {
        const auto E = [&](const QByteArray& b) { return block(key, b, true); };
        const QByteArray q = plain + iv.left(4);
        QByteArray out("\x01\x00", 2);
        if (q.size() < 16) {
            const int r = q.size();
            const QByteArray ew = E(iv.mid(r) + q);
            out += E(iv.left(r) + ew.left(16 - r));
            out += xored(ew.mid(16 - r), iv.left(r));
            return out;
        }
        out += E(iv);
        const int full = q.size() / 16;
        const int s = q.size() % 16;
        QByteArray chain = iv;
        for (int i = 0; i < full; ++i) {
            const QByteArray qi = q.mid(16 * i, 16);
            if (s > 0 && i == full - 1) {
                const QByteArray a = E(qi);
                const QByteArray next = xored(chain, qi);
                out += E(xored(q.mid(16 * full), next) + a.mid(s));
                out += xored(a, chain).left(s);
                return out;
            }
            out += xored(E(qi), chain);
            chain = xored(chain, qi);
        }
        return out;
    }

    // False when the header or the check bytes do not match.
    static bool decode(const QByteArray& key, const QByteArray& encoded, QByteArray& plain)
    {
        const auto D = [&](const QByteArray& b) { return block(key, b, false); };
        if (encoded.size() < 18 || encoded.at(0) != 1)
            return false;
        const QByteArray g = D(encoded.mid(2, 16));
        const QByteArray body = encoded.mid(18);
        QByteArray q;
        if (body.size() < 16) {
            const int r = body.size();
            const QByteArray ew = g.mid(r) + xored(body, g.left(r));
            q = D(ew).mid(16 - r);
        } else {
            const int blocks = body.size() / 16;
            const int s = body.size() % 16;
            QByteArray chain = g;
            for (int i = 0; i < blocks; ++i) {
                const QByteArray oi = body.mid(16 * i, 16);
                if (s > 0 && i == blocks - 1) {
                    const QByteArray dz = D(oi);
                    const QByteArray a = xored(body.mid(16 * blocks), chain) + dz.mid(s);
                    const QByteArray full = D(a);
                    q += full + xored(dz.left(s), xored(chain, full));
                    break;
                }
                const QByteArray qi = D(xored(oi, chain));
                q += qi;
                chain = xored(chain, qi);
            }
        }
        if (q.size() < 4 || q.right(4) != g.left(4))
            return false;
        plain = q.left(q.size() - 4);
        return true;
    }
};

QByteArray plainOf(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>('A' + (i * 7) % 26);
    return data;
}

const unsigned char* keyBytes(const QByteArray& key)
{
    return reinterpret_cast<const unsigned char*>(key.constData());
}

QByteArray encodeWith(const QByteArray& key, const QByteArray& plain, bool* ok = nullptr)
{
    CSAESBuffer codec;
    QByteArray out(CSAES::encodedSize(plain.size()), '\0');
    const bool result = codec.encodeInto(keyBytes(key), key.size(), plain.constData(), plain.size(), out.data(),
                                         out.size());
    if (ok)
        *ok = result;
    return out.left(codec.getOutputSize());
}

struct TDecoded
{
    bool ok;
    int code;
    QString text;
    QByteArray plain;
};

TDecoded decodeWith(const QByteArray& key, const QByteArray& encoded, int capacity = -1)
{
    CSAESBuffer codec;
    QByteArray out(capacity < 0 ? qMax(0, encoded.size() - 22) : capacity, '\0');
    TDecoded result;
    result.ok = codec.decodeInto(keyBytes(key), key.size(), encoded.constData(), encoded.size(), out.data(), out.size());
    const char* text = nullptr;
    codec.getLastError(&result.code, &text);
    result.text = QString::fromLatin1(text);
    result.plain = out.left(codec.getOutputSize());
    return result;
}
} // namespace

class tst_CSAES : public QObject
{
    Q_OBJECT

private slots:
    void sizes()
    {
        QCOMPARE(CSAES::encodedSize(0), 22);
        QCOMPARE(CSAES::decodedSize(10), 0);
        QCOMPARE(CSAES::decodedSize(22), 0);
        QCOMPARE(CSAES::decodedSize(40), 18);
    }

    // Both directions against the reference, for every size of the short
    // form, the long form, and partial last blocks; the encoded length is
    // always the plain length + 22.
    void interoperatesWithReference()
    {
        for (int size = 0; size <= 64; ++size) {
            const QByteArray plain = plainOf(size);
            bool ok = false;
            const QByteArray encoded = encodeWith(kKey, plain, &ok);
            QVERIFY(ok);
            QCOMPARE(encoded.size(), size + 22);
            QByteArray referencePlain;
            QVERIFY(CReference::decode(kKey, encoded, referencePlain));
            QCOMPARE(referencePlain, plain);
            const QByteArray foreign =
                CReference::encode(kKey, QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"), plain);
            const TDecoded decoded = decodeWith(kKey, foreign);
            QVERIFY2(decoded.ok, qPrintable(QStringLiteral("size %1: %2").arg(size).arg(decoded.text)));
            QCOMPARE(decoded.plain, plain);
        }
    }

    void otherKeyLengths_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("192 bits") << QByteArray(24, '\x11');
        QTest::newRow("256 bits") << QByteArray(32, '\x22');
    }

    void otherKeyLengths()
    {
        QFETCH(QByteArray, key);
        const QByteArray plain = plainOf(45);
        const QByteArray encoded = encodeWith(key, plain);
        QByteArray referencePlain;
        QVERIFY(CReference::decode(key, encoded, referencePlain));
        QCOMPARE(referencePlain, plain);
        QCOMPARE(decodeWith(key, encoded).plain, plain);
    }

    void freshIVPerEncoding()
    {
        const QByteArray plain = plainOf(20);
        const QByteArray first = encodeWith(kKey, plain);
        const QByteArray second = encodeWith(kKey, plain);
        QVERIFY(first != second);
        QCOMPARE(decodeWith(kKey, first).plain, plain);
        QCOMPARE(decodeWith(kKey, second).plain, plain);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QByteArray valid = encodeWith(kKey, plainOf(18));
        const QString corruption = QStringLiteral("AES decode error- curruption detected");
        QTest::newRow("17 bytes") << valid.left(17) << kKey << 100 << -2
                                  << QStringLiteral("AES decode error- minimum encrypted message length is 18 bytes");
        QByteArray version2 = valid;
        version2[0] = 2;
        QTest::newRow("version 2") << version2 << kKey << 100 << -1
                                   << QStringLiteral("AES decode error- require version 1.x encoding");
        for (int n = 18; n <= 21; ++n)
            QTest::addRow("%d bytes", n) << valid.left(n) << kKey << 100 << -4 << corruption;
        QTest::newRow("other key") << valid << QByteArray(16, '\x01') << 100 << -4 << corruption;
        QTest::newRow("bytes appended") << valid + "xyz" << kKey << 100 << -4 << corruption;
        QTest::newRow("10-byte key") << valid << QByteArray(10, 'k') << 100 << -5
                                     << QStringLiteral("AES decode error- invalid key");
        QTest::newRow("capacity n-1") << valid << kKey << 17 << -3
                                      << QStringLiteral("AES decode error- too few bytes written on output");
    }

    void refusals()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, key);
        QFETCH(int, capacity);
        QFETCH(int, code);
        QFETCH(QString, text);
        const TDecoded decoded = decodeWith(key, encoded, capacity);
        QVERIFY(!decoded.ok);
        QCOMPARE(decoded.code, code);
        QCOMPARE(decoded.text, text);
    }

    void exactCapacitySucceeds()
    {
        const QByteArray plain = plainOf(18);
        const TDecoded decoded = decodeWith(kKey, encodeWith(kKey, plain), 18);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.plain, plain);
    }

    // Any changed byte after the header is detected; the minor version is ignored.
    void everyByteIsChecked()
    {
        const QByteArray encoded = encodeWith(kKey, plainOf(18));
        QCOMPARE(encoded.size(), 40);
        for (int i = 0; i < encoded.size(); ++i) {
            QByteArray changed = encoded;
            changed[i] = static_cast<char>(changed.at(i) ^ 0x01);
            const TDecoded decoded = decodeWith(kKey, changed);
            if (i == 1) {
                QVERIFY(decoded.ok);
                continue;
            }
            QVERIFY2(!decoded.ok, qPrintable(QStringLiteral("byte %1").arg(i)));
            QCOMPARE(decoded.code, i == 0 ? -1 : -4);
        }
    }

    void encodeRefusesBadKey()
    {
        CSAESBuffer codec;
        QByteArray out(64, '\0');
        QVERIFY(!codec.encodeInto(keyBytes(QByteArray(10, 'k')), 10, "abc", 3, out.data(), out.size()));
        int code = 0;
        const char* text = nullptr;
        QVERIFY(codec.getLastError(&code, &text));
        QCOMPARE(code, -5);
        QCOMPARE(QString::fromLatin1(text), QStringLiteral("AES encode error- invalid key"));
        // A later success keeps the earlier error.
        QVERIFY(codec.encodeInto(keyBytes(kKey), kKey.size(), "abc", 3, out.data(), out.size()));
        QVERIFY(codec.getLastError(&code, &text));
        QCOMPARE(code, -5);
    }

    void allocatingForms()
    {
        CSAESBuffer codec;
        char* encoded = nullptr;
        const int length = codec.encode(keyBytes(kKey), kKey.size(), "secret", 6, &encoded);
        QCOMPARE(length, 28);
        QCOMPARE(encoded[length], '\0');
        CSAESBuffer decoder;
        char* plain = nullptr;
        QCOMPARE(decoder.decode(keyBytes(kKey), kKey.size(), encoded, length, &plain), 6);
        QCOMPARE(QByteArray(plain), QByteArray("secret"));
        free(plain);
        plain = nullptr;
        CSAESBuffer wrong;
        QCOMPARE(wrong.decode(keyBytes(QByteArray(16, 'w')), 16, encoded, length, &plain), -1);
        QVERIFY(!plain);
        free(encoded);
    }

    void fileForms()
    {
        QTemporaryDir dir;
        const QByteArray plainPath = dir.filePath(QStringLiteral("plain")).toLocal8Bit();
        const QByteArray encodedPath = dir.filePath(QStringLiteral("encoded")).toLocal8Bit();
        const QByteArray restoredPath = dir.filePath(QStringLiteral("restored")).toLocal8Bit();
        const QByteArray plain = plainOf(1000);
        {
            QFile file(QString::fromLocal8Bit(plainPath));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(plain);
        }
        CSAESFile encoder;
        QCOMPARE(encoder.encodeFile(keyBytes(kKey), kKey.size(), plainPath, encodedPath), 1022);
        CSAESFile decoder;
        QCOMPARE(decoder.decodeFile(keyBytes(kKey), kKey.size(), encodedPath, restoredPath), 1000);
        QFile restored(QString::fromLocal8Bit(restoredPath));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), plain);

        CSAESFile missing;
        QCOMPARE(missing.decodeFile(keyBytes(kKey), kKey.size(), dir.filePath(QStringLiteral("none")).toLocal8Bit(),
                                    restoredPath),
                 -1);
        int code = 0;
        const char* text = nullptr;
        QVERIFY(missing.getLastError(&code, &text));
        QCOMPARE(code, ENOENT);
        QCOMPARE(QString::fromLatin1(text), QStringLiteral("AES decode error- ") + QString::fromLatin1(strerror(ENOENT)));

        CSAESFile wrongKey;
        QCOMPARE(wrongKey.decodeFile(keyBytes(QByteArray(16, 'w')), 16, encodedPath, restoredPath), -1);
    }

    // Last: the switch stays on for the rest of the process. Encodings then
    // repeat and equal the reference's bytes for the same IV.
    void deterministicSwitch()
    {
        CSAES::setDeterministicRandom();
        QByteArray iv(16, '\0');
        CSAES::randomBytes(iv.data(), iv.size());
        for (int size : {0, 11, 12, 13, 32, 50}) {
            const QByteArray plain = plainOf(size);
            const QByteArray first = encodeWith(kKey, plain);
            QCOMPARE(encodeWith(kKey, plain), first);
            QCOMPARE(first.toHex(), CReference::encode(kKey, iv, plain).toHex());
        }
    }
};

QTEST_GUILESS_MAIN(tst_CSAES)
#include "tst_CSAES.moc"
