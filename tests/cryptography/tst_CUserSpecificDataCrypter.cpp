#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "cryptography/CUserSpecificDataCrypter.h"

namespace
{
QByteArray formats(const QStringList& args, const QByteArray& input = QByteArray())
{
    const CToolProcess::TResult result = CToolProcess::python(QStringLiteral("tools/klformats.py"), args, input);
    if (!result.ok)
        qWarning() << "klformats failed:" << result.errors;
    return result.output;
}
} // namespace

class tst_CUserSpecificDataCrypter : public QObject
{
    Q_OBJECT

private slots:
    // The key is SHA-256 of the interleaved SHA-256 digests of the lower-cased
    // UTF-8 user name and the Latin-1 passphrase, as python computes it.
    void keyMatchesIndependentDerivation()
    {
        const QString user = QStringLiteral("Jürgen.Example@Mail.TEST");
        const QString pass = QStringLiteral("Pass phrase");
        const QByteArray keyHex = formats({QStringLiteral("key-user"), user, pass}).trimmed();
        QCOMPARE(keyHex.size(), 64);

        CUserSpecificDataCrypter crypter(user, pass);
        QByteArray key, iv, stored;
        QVERIFY(crypter.encrypt(QByteArray("depot password"), stored, key, iv));
        QCOMPARE(key.toHex(), keyHex);
        QVERIFY(crypter.encrypt(QByteArray("depot password"), stored));
        QCOMPARE(formats({QStringLiteral("stored-decrypt"), QString::fromLatin1(keyHex)}, stored),
                 QByteArray("depot password"));
    }

    void userNameCaseDoesNotMatterPassphraseCaseDoes()
    {
        CUserSpecificDataCrypter writer(QStringLiteral("Someone@Example.org"), QStringLiteral("secret"));
        QByteArray stored;
        QVERIFY(writer.encrypt(QByteArray("value"), stored));
        CUserSpecificDataCrypter sameUser(QStringLiteral("someone@example.ORG"), QStringLiteral("secret"));
        QByteArray out;
        QVERIFY(sameUser.decrypt(stored, out));
        QCOMPARE(out, QByteArray("value"));

        CUserSpecificDataCrypter otherCase(QStringLiteral("someone@example.org"), QStringLiteral("Secret"));
        QByteArray key1, key2, iv, dummy;
        QVERIFY(sameUser.encrypt(QByteArray("x"), dummy, key1, iv));
        QVERIFY(otherCase.encrypt(QByteArray("x"), dummy, key2, iv));
        QVERIFY(key1 != key2);
    }

    void missingUserName()
    {
        CMessageCapture capture;
        CUserSpecificDataCrypter crypter(QString(), QStringLiteral("secret"));
        QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
        QVERIFY(capture.messages(QtWarningMsg).first().endsWith(QStringLiteral("no username supplied ...")));
        QByteArray out;
        QVERIFY(!crypter.encrypt(QByteArray("x"), out));
        QVERIFY(!crypter.decrypt(QByteArray("x"), out));
        QCOMPARE(capture.matching(QStringLiteral("no username supplied ...")).size(), 3);
        QVERIFY(crypter.setUserName(QStringLiteral("someone")));
        QVERIFY(crypter.encrypt(QByteArray("x"), out));
    }

    void emptyPassphraseRefusesEncryption()
    {
        CUserSpecificDataCrypter crypter(QStringLiteral("someone"), QString());
        CMessageCapture capture;
        QByteArray out;
        QVERIFY(!crypter.encrypt(QByteArray("x"), out));
        QVERIFY(capture.contains(QStringLiteral("failed to init encryption ...")));
        QVERIFY(crypter.setPassPhrase(QStringLiteral("secret")));
        QVERIFY(crypter.encrypt(QByteArray("x"), out));
    }
};

QTEST_GUILESS_MAIN(tst_CUserSpecificDataCrypter)
#include "tst_CUserSpecificDataCrypter.moc"
