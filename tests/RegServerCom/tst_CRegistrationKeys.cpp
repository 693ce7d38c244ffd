#include <QtTest>

#include <QTemporaryDir>

#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CStandInHostServer.h"
#include "RegServerCom/CRegistration.h"
#include "RegServerCom/CSError.h"
#include "RegServerCom/VXPGCache.h"
#include "RegServerCom/VXPGKey.h"

namespace {
// A host server's key pair, kept as the server would keep it.
struct TServerKey
{
    QByteArray privateBlock;
    QByteArray publicBlock;

    explicit TServerKey(const QByteArray& owner)
    {
        VXPGKey key;
        if (key.generate(256, "1#", "server", "host server", owner)) {
            privateBlock = key.writeBlock(CRegistration::storePassphrase(), "server password");
            publicBlock = key.writeBlock(CRegistration::storePassphrase(), QByteArray());
        }
    }

    QByteArray open(const QByteArray& message) const
    {
        VXPGKey key;
        if (!key.readBlock(CRegistration::storePassphrase(), privateBlock, false))
            return QByteArray();
        return key.decryptMessage(message, "server password");
    }
};
}

// The registration client's key side over the process-wide store: the
// device key, messages both ways, and host-server keys fetched from the
// stand-in host server and pinned per server.
class tst_CRegistrationKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Home;
    CStandInHostServer* m_Server = nullptr;

    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_Server->port()); }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY(CRegistration::openKeyStore(m_Home.filePath("VXPG.Keys")));
    }

    void init()
    {
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
    }

    void cleanup()
    {
        delete m_Server;
        m_Server = nullptr;
    }

    void theDeviceKeyIsMadeOnceAndOpensMessagesForIt()
    {
        CRegistration registration;
        QVERIFY(registration.getMyPublicKey(4711).isEmpty());
        const QString block = registration.getMyPublicKeyBlock(4711);
        QVERIFY(block.endsWith(QStringLiteral("-----END VXPG PUBLIC KEY BLOCK-----")));
        // Asked again (by another client too): the same key, not a new one.
        VXPGKey first, again;
        QVERIFY(first.readBlock(CRegistration::storePassphrase(), block.toLatin1(), true));
        QVERIFY(again.readBlock(CRegistration::storePassphrase(), CRegistration().getMyPublicKeyBlock(4711).toLatin1(),
                                true));
        QCOMPARE(again.publicValue(), first.publicValue());
        QVERIFY(VXPGCache::instance().keyExists("4711::KorvaluneMaster"));
        // The stored block keeps the private value locked, never in the clear.
        QVERIFY(VXPGCache::instance().blockOf("4711::KorvaluneMaster").startsWith("-----BEGIN VXPG PRIVATE KEY"));

        VXPGKey server;
        QVERIFY(server.readBlock(CRegistration::storePassphrase(), block.toLatin1(), true));
        const QByteArray message = server.encryptMessage("<korvalune>answer</korvalune>");
        QCOMPARE(registration.decrypt(QString::fromLatin1(message)), QStringLiteral("<korvalune>answer</korvalune>"));

        CMessageCapture capture;
        QByteArray damaged = message;
        const int at = damaged.indexOf("\r\n-----END") - 8;
        damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
        QVERIFY(registration.decrypt(QString::fromLatin1(damaged)).isEmpty());
        QVERIFY(capture.contains(QStringLiteral("ERROR")));
    }

    void aHostServersKeyIsFetchedAndEncryptsForIt()
    {
        const TServerKey key("hs1.example");
        m_Server->setServerKeyBlock(key.publicBlock);
        CRegistration registration;
        int code = 0;
        QVERIFY(registration.encrypt(QStringLiteral("x"), QStringLiteral("hs1.example"), code).isEmpty());
        QCOMPARE(code, CRegistration::kNoSuchKey);

        QVERIFY(registration.storeHostServerKey(hostAndPort(), QStringLiteral("hs1.example")));
        const QList<CStandInHostServer::TRequest> asked = m_Server->requests("POST", QStringLiteral("serverkey.htm"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().path, QStringLiteral("/vxas/y3_as/y3a/serverkey.htm"));
        QVERIFY(asked.first().body.startsWith("<?xml version='1.0' encoding='UTF-8' ?><korvalune><version>1000"
                                              "</version><requesttime>"));
        QVERIFY(asked.first().body.endsWith("</requesttime></korvalune>"));

        const QByteArray message = registration.encrypt(QStringLiteral("<list>7</list>"), QStringLiteral("hs1.example"), code);
        QCOMPARE(key.open(message), QByteArray("<list>7</list>"));
        // Asked again with the same key: nothing changes.
        QVERIFY(registration.storeHostServerKey(hostAndPort(), QStringLiteral("hs1.example")));
    }

    void aChangedOrForeignServerKeyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<QString>("logged");
        QTest::newRow("another key for the pinned name") << QByteArray("hs2.example")
                                                         << QStringLiteral("differs from the stored one");
        QTest::newRow("a key for another name") << QByteArray("regserver::KorvaluneMaster")
                                                << QStringLiteral("instead of");
    }

    void aChangedOrForeignServerKeyIsRefused()
    {
        QFETCH(QByteArray, owner);
        QFETCH(QString, logged);
        const TServerKey first("hs2.example");
        m_Server->setServerKeyBlock(first.publicBlock);
        CRegistration registration;
        if (!VXPGCache::instance().keyExists("hs2.example"))
            QVERIFY(registration.storeHostServerKey(hostAndPort(), QStringLiteral("hs2.example")));
        const QByteArray pinned = VXPGCache::instance().blockOf("hs2.example");

        const TServerKey other(owner);
        m_Server->setServerKeyBlock(other.publicBlock);
        CMessageCapture capture;
        QVERIFY(!registration.storeHostServerKey(hostAndPort(), QStringLiteral("hs2.example")));
        QVERIFY2(capture.contains(logged), qPrintable(capture.messages().join('\n')));
        QCOMPARE(VXPGCache::instance().blockOf("hs2.example"), pinned);
        QVERIFY(!VXPGCache::instance().keyExists("regserver::KorvaluneMaster"));
    }

    void aServerThatDoesNotAnswerLeavesNoKey()
    {
        CStandInHostServer::TRule rule;
        rule.pathContains = QStringLiteral("serverkey.htm");
        rule.status = 500;
        rule.body = "broken";
        m_Server->addRule(rule);
        CRegistration registration;
        CMessageCapture capture;
        QVERIFY(!registration.storeHostServerKey(hostAndPort(), QStringLiteral("hs3.example")));
        QVERIFY(!VXPGCache::instance().keyExists("hs3.example"));
    }
};

QTEST_GUILESS_MAIN(tst_CRegistrationKeys)
#include "tst_CRegistrationKeys.moc"
