#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "cryptography/CCryptographicKeyGenerator.h"

namespace
{
// The interleaved-digest key computed by python's hashlib.
QByteArray pythonInterleavedKey(const QByteArray& first, const QByteArray& second)
{
    const CToolProcess::TResult result = CToolProcess::pythonCode(QStringLiteral("import sys,hashlib; a=bytes.fromhex(sys.argv[1]); b=bytes.fromhex(sys.argv[2]); "
                        "h1=hashlib.sha256(a).digest(); h2=hashlib.sha256(b).digest(); "
                        "m=bytes(x for p in zip(h1,h2) for x in p); print(hashlib.sha256(m).hexdigest())"),
        {QString::fromLatin1(first.toHex()), QString::fromLatin1(second.toHex())});
    return result.ok ? result.output.trimmed() : QByteArray();
}
} // namespace

class tst_CCryptographicKeyGenerator : public QObject
{
    Q_OBJECT

private slots:
    void oneInputKey()
    {
        QByteArray key;
        QVERIFY(CCryptographicKeyGenerator::generateKey(QByteArray("abc"), key, CHasher::eSHA256));
        QCOMPARE(key.toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // Empty data is hashed like any other.
        QVERIFY(CCryptographicKeyGenerator::generateKey(QByteArray(), key, CHasher::eMD5));
        QCOMPARE(key.toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    }

    void twoInputKeyMatchesPython()
    {
        const QByteArray user("someone@example.org");
        const QByteArray pass("Pass phrase");
        QByteArray key;
        QVERIFY(CCryptographicKeyGenerator::generateKey(user, pass, key, CHasher::eSHA256));
        QCOMPARE(key.size(), 32);
        QCOMPARE(key.toHex(), pythonInterleavedKey(user, pass));

        QByteArray swapped;
        QVERIFY(CCryptographicKeyGenerator::generateKey(pass, user, swapped, CHasher::eSHA256));
        QVERIFY(swapped != key);

        QByteArray untouched("kept");
        QVERIFY(!CCryptographicKeyGenerator::generateKey(user, QByteArray(), untouched, CHasher::eSHA256));
        QVERIFY(!CCryptographicKeyGenerator::generateKey(QByteArray(), pass, untouched, CHasher::eSHA256));
        QCOMPARE(untouched, QByteArray("kept"));
    }

    void modeOutsideTableMeansMd5()
    {
        QString name;
        QVERIFY(CCryptographicKeyGenerator::isHashModeSupported(static_cast<CHasher::THashMode>(11), name));
        QCOMPARE(name, QStringLiteral("md5"));
    }

    void unsupportedModeIsReported()
    {
        QString name;
        CMessageCapture capture;
        if (CCryptographicKeyGenerator::isHashModeSupported(CHasher::eMD2, name))
            QSKIP("the installed provider offers md2");
        QCOMPARE(name, QStringLiteral("md2"));
        QVERIFY(capture.contains(QStringLiteral("\"md2\" not supported!")));
        const QStringList features = capture.matching(QStringLiteral("Supported features: ("));
        QCOMPARE(features.size(), 1);
        QVERIFY(features.first().contains(QStringLiteral("\"sha256\"")));
        QByteArray key("kept");
        QVERIFY(!CCryptographicKeyGenerator::generateKey(QByteArray("abc"), key, CHasher::eMD2));
        QCOMPARE(key, QByteArray("kept"));
    }

    void randomKey()
    {
        QByteArray key;
        QVERIFY(!CCryptographicKeyGenerator::generateRandomKey(0, key));
        QVERIFY(CCryptographicKeyGenerator::generateRandomKey(24, key));
        QCOMPARE(key.size(), 24);
    }
};

QTEST_GUILESS_MAIN(tst_CCryptographicKeyGenerator)
#include "tst_CCryptographicKeyGenerator.moc"
