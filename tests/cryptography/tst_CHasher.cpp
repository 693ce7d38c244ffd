#include <QtTest>

#include "CToolProcess.h"
#include "cryptography/CHasher.h"

Q_DECLARE_METATYPE(CHasher::THashMode)

class tst_CHasher : public QObject
{
    Q_OBJECT

private slots:
    // Digests of "abc" as published with each algorithm (FIPS 180, RFC 1319,
    // 1320, 1321, the RIPEMD-160 and Whirlpool reference vectors).
    void publishedVectors_data()
    {
        QTest::addColumn<CHasher::THashMode>("mode");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<bool>("required");
        QTest::newRow("sha0") << CHasher::eSHA0 << QByteArray("0164b8a914cd2a5e74c4f7ff082c4d97f1edf880") << false;
        QTest::newRow("sha1") << CHasher::eSHA1 << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d") << true;
        QTest::newRow("md2") << CHasher::eMD2 << QByteArray("da853b0d3f88d99b30283a69e6ded6bb") << false;
        QTest::newRow("md4") << CHasher::eMD4 << QByteArray("a448017aaf21d8525fc10ae87aa6729d") << false;
        QTest::newRow("md5") << CHasher::eMD5 << QByteArray("900150983cd24fb0d6963f7d28e17f72") << true;
        QTest::newRow("ripemd160") << CHasher::eRIPEMD160 << QByteArray("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc")
                                   << false;
        QTest::newRow("sha224") << CHasher::eSHA224
                                << QByteArray("23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7") << true;
        QTest::newRow("sha256") << CHasher::eSHA256
                                << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") << true;
        QTest::newRow("sha384") << CHasher::eSHA384
                                << QByteArray("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                                              "8086072ba1e7cc2358baeca134c825a7")
                                << true;
        QTest::newRow("sha512") << CHasher::eSHA512
                                << QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f")
                                << true;
        QTest::newRow("whirlpool") << CHasher::eWhirlpool
                                   << QByteArray("4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
                                                 "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5")
                                   << false;
    }

    // A mode the provider lacks fails cleanly; one it offers gives the vector.
    void publishedVectors()
    {
        QFETCH(CHasher::THashMode, mode);
        QFETCH(QByteArray, digest);
        QFETCH(bool, required);

        CHasher hasher;
        QByteArray out("untouched");
        const bool supported = hasher.initHashMode(mode);
        QVERIFY(supported || !required);
        if (!supported) {
            QVERIFY(!hasher.hash(QByteArray("abc"), out, mode));
            QVERIFY(!CHasher::hashData(QByteArray("abc"), out, mode));
            QCOMPARE(out, QByteArray("untouched"));
            return;
        }
        QVERIFY(hasher.hash(QByteArray("abc"), out, mode));
        QCOMPARE(out.toHex(), digest);
        QVERIFY(CHasher::hashData(QByteArray("abc"), out, mode));
        QCOMPARE(out.toHex(), digest);
    }

    void hashNeedsInitHashMode()
    {
        CHasher hasher;
        QByteArray out("untouched");
        QVERIFY(!hasher.hash(QByteArray("abc"), out, CHasher::eSHA256));
        QVERIFY(!hasher.update(QByteArray("abc"), CHasher::eSHA256));
        QVERIFY(!hasher.final(out, CHasher::eSHA256));
        QCOMPARE(out, QByteArray("untouched"));
        const auto outside = static_cast<CHasher::THashMode>(11);
        QVERIFY(!hasher.initHashMode(outside));
        QVERIFY(!hasher.update(QByteArray("abc"), outside));
        QVERIFY(CHasher::hashModeName(outside).isEmpty());
    }

    void updateAndFinal()
    {
        CHasher hasher;
        QVERIFY(hasher.initHashMode(CHasher::eSHA256));
        QVERIFY(hasher.update(QByteArray("ab"), CHasher::eSHA256));
        QVERIFY(hasher.update(QByteArray("c"), CHasher::eSHA256));
        QByteArray out;
        QVERIFY(hasher.final(out, CHasher::eSHA256));
        QCOMPARE(out.toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // final restarts: the next digest is that of the empty input.
        QVERIFY(hasher.final(out, CHasher::eSHA256));
        QCOMPARE(out.toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    // A one-shot digest drops the running digest of the same mode.
    void hashBetweenUpdatesDropsRunningDigest()
    {
        CHasher hasher;
        QVERIFY(hasher.initHashMode(CHasher::eMD5));
        QVERIFY(hasher.update(QByteArray("first part"), CHasher::eMD5));
        QByteArray oneShot;
        QVERIFY(hasher.hash(QByteArray("other"), oneShot, CHasher::eMD5));
        QVERIFY(hasher.update(QByteArray("abc"), CHasher::eMD5));
        QByteArray out;
        QVERIFY(hasher.final(out, CHasher::eMD5));
        QCOMPARE(out.toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    }

    void largeInputMatchesPython()
    {
        QByteArray data(3 * 1024 * 1024 + 7, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>((i * 131) ^ (i >> 9));
        const CToolProcess::TResult python = CToolProcess::pythonCode(QStringLiteral("import sys,hashlib; d=sys.stdin.buffer.read(); "
                                                  "print(hashlib.md5(d).hexdigest(), hashlib.sha256(d).hexdigest())"), {}, data);
        QVERIFY2(python.ok, python.errors.constData());
        const QList<QByteArray> expected = python.output.trimmed().split(' ');
        QCOMPARE(expected.size(), 2);

        CHasher hasher;
        QVERIFY(hasher.initHashMode(CHasher::eMD5));
        QVERIFY(hasher.initHashMode(CHasher::eSHA256));
        for (int pos = 0; pos < data.size(); pos += 1 << 20) {
            QVERIFY(hasher.update(data.mid(pos, 1 << 20), CHasher::eMD5));
            QVERIFY(hasher.update(data.mid(pos, 1 << 20), CHasher::eSHA256));
        }
        QByteArray md5, sha256;
        QVERIFY(hasher.final(md5, CHasher::eMD5));
        QVERIFY(hasher.final(sha256, CHasher::eSHA256));
        QCOMPARE(md5.toHex(), expected.at(0));
        QCOMPARE(sha256.toHex(), expected.at(1));
    }
};

QTEST_GUILESS_MAIN(tst_CHasher)
#include "tst_CHasher.moc"
