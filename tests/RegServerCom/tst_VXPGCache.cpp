#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "RegServerCom/CSBase64.h"
#include "RegServerCom/VXPGCache.h"
#include "RegServerCom/VXPGKey.h"

namespace {
const QByteArray kPassphrase("store passphrase of the test");
const QByteArray kPassword("device key password");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray record(int id, const QByteArray& name, const QByteArray& block)
{
    return QByteArray::number(id) + ';' + name + ";03/14/2012 09:26:53.00;" + base64Encode(block, 76) + ";\r\n";
}

// The key code a message names.
QByteArray keyCodeOf(const QByteArray& message)
{
    const int at = message.indexOf("Key-Code: ") + 10;
    return message.mid(at, message.indexOf("\r\n", at) - at);
}
}

class tst_VXPGCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    QString m_Path;

    // A PUBLIC block made in a store of its own, as a peer would send it.
    QByteArray peerBlock(const QByteArray& deviceName)
    {
        QTemporaryDir dir;
        VXPGCache peer;
        CSError error;
        if (!peer.initialize(kPassphrase, dir.filePath("peer.keys"), error)
            || !peer.createKey("peer", "peer key", deviceName, kPassword, error))
            return QByteArray();
        return peer.exportPublicKey(deviceName, error);
    }

private slots:
    void init()
    {
        m_Path = m_Dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".keys");
        QFile::remove(m_Path);
        QFile::remove(VXPGCache::damagedCopyPath(m_Path));
    }

    void aCreatedKeyIsStoredAndDecryptsAfterReopening()
    {
        CSError error;
        QByteArray message;
        {
            VXPGCache store;
            QVERIFY(store.initialize(kPassphrase, m_Path, error));
            QVERIFY(!QFile::exists(m_Path));
            QVERIFY(store.createKey("User #4711", "comment", "4711::Master", kPassword, error));
            QVERIFY(QFile::exists(m_Path));
            QVERIFY(QFile::permissions(m_Path) & QFileDevice::ReadOwner);
            QVERIFY(!(QFile::permissions(m_Path) & QFileDevice::ReadOther));
            const QByteArray publicBlock = store.exportPublicKey("4711::master", error);
            QVERIFY(publicBlock.startsWith("-----BEGIN VXPG PUBLIC KEY BLOCK-----"));
            // What a peer sends to the device, encrypted with its public block.
            VXPGKey peer;
            QVERIFY(peer.readBlock(kPassphrase, publicBlock, true));
            message = peer.encryptMessage("hello device");
            QCOMPARE(keyCodeOf(message), QByteArray("1#"));
        }
        const QByteArray file = readAll(m_Path);
        QVERIFY(file.startsWith("1;4711::Master;"));
        QVERIFY(file.endsWith(";\r\n"));

        VXPGCache reopened;
        QVERIFY(reopened.initialize(kPassphrase, m_Path, error));
        QCOMPARE(reopened.decrypt(message, kPassword, error), QByteArray("hello device"));
        QVERIFY(reopened.decrypt(message, "wrong", error).isEmpty());
        QVERIFY(error.failed());
    }

    void encryptForAnImportedKeyReachesItsOwner()
    {
        QTemporaryDir dir;
        VXPGCache owner;
        CSError error;
        QVERIFY(owner.initialize(kPassphrase, dir.filePath("owner.keys"), error));
        QVERIFY(owner.createKey("server", "server key", "hs1.example", kPassword, error));
        const QByteArray block = owner.exportPublicKey("hs1.example", error);

        VXPGCache device;
        QVERIFY(device.initialize(kPassphrase, m_Path, error));
        QVERIFY(device.importKey(block, error));
        QVERIFY(device.keyExists("HS1.example"));
        const QByteArray message = device.encryptFor("statistics", "hs1.example", error);
        QCOMPARE(owner.decrypt(message, kPassword, error), QByteArray("statistics"));

        // A second key under the same name is refused; the first stays.
        QVERIFY(!device.importKey(peerBlock("hs1.example"), error));
        QCOMPARE(error.code(), VXPGCache::kErrorExists);
        QCOMPARE(device.blockOf("hs1.example"), block);
        QVERIFY(device.encryptFor("x", "nobody", error).isEmpty());
        QCOMPARE(error.code(), VXPGCache::kErrorNotFound);
        QCOMPARE(error.message(), QByteArray("Key 'nobody' not found"));
    }

    void idsFollowTheHighestStoredOne()
    {
        const QByteArray block = peerBlock("a");
        QVERIFY(writeAll(m_Path, record(1, "a", block) + record(2, "b", block) + record(5, "c", block)));
        VXPGCache store;
        CSError error;
        QVERIFY(store.initialize(kPassphrase, m_Path, error));
        QVERIFY(store.createKey("d", "d", "d", kPassword, error));
        VXPGKey peer;
        QVERIFY(peer.readBlock(kPassphrase, store.exportPublicKey("d", error), true));
        QCOMPARE(keyCodeOf(peer.encryptMessage("x")), QByteArray("6#"));
        QVERIFY(!store.createKey("d", "d", "D", kPassword, error));
        QCOMPARE(error.code(), VXPGCache::kErrorExists);

        // Deleting one from the middle keeps the others, in memory and on disk.
        QVERIFY(store.deleteKey("b", error));
        const QByteArray file = readAll(m_Path);
        QVERIFY(file.startsWith("1;a;"));
        QVERIFY(!file.contains("\n2;b;"));
        QVERIFY(file.contains("\n5;c;"));
        QVERIFY(file.contains("\n6;d;"));
        VXPGCache reopened;
        QVERIFY(reopened.initialize(kPassphrase, m_Path, error));
        QVERIFY(reopened.keyExists("a") && reopened.keyExists("c") && reopened.keyExists("d"));
        QVERIFY(!reopened.keyExists("b"));
    }

    void messageKeyCodesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no key code") << QByteArray("-----BEGIN VXPG MESSAGE-----\r\n")
                                     << QByteArray("Private key code not found");
        QTest::newRow("0#") << QByteArray("Key-Code: 0#\r\n") << QByteArray("Private key with code '0' invalid");
        QTest::newRow("x#") << QByteArray("Key-Code: x#\r\n") << QByteArray("Private key with code 'x' invalid");
        QTest::newRow("empty") << QByteArray("Key-Code: ") << QByteArray("Private key with code '' invalid");
        QTest::newRow("unknown") << QByteArray("Key-Code: 9#\r\n") << QByteArray("Private key with code '9' not found");
    }

    void messageKeyCodesAreChecked()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, text);
        VXPGCache store;
        CSError error;
        QVERIFY(store.initialize(kPassphrase, m_Path, error));
        QVERIFY(store.decrypt(message, kPassword, error).isEmpty());
        QCOMPARE(error.code(), VXPGCache::kErrorNotFound);
        QCOMPARE(error.message(), text);
    }

    // What cannot be read is kept aside, never lost to the next save.
    void aDamagedStoreFileIsKeptBeforeItIsWrittenAgain()
    {
        const QByteArray block = peerBlock("a");
        const QByteArray damaged = record(1, "a", block) + record(2, "", QByteArray()) + "3;cut after name";
        QVERIFY(writeAll(m_Path, damaged));
        VXPGCache store;
        CSError error;
        QVERIFY(store.initialize(kPassphrase, m_Path, error));
        QVERIFY(store.keyExists("a"));
        QCOMPARE(readAll(VXPGCache::damagedCopyPath(m_Path)), damaged);
        QVERIFY(store.createKey("b", "b", "b", kPassword, error));
        QCOMPARE(readAll(VXPGCache::damagedCopyPath(m_Path)), damaged);
        QVERIFY(readAll(m_Path).contains("\n2;b;"));
    }

    void anUnreadableStoreFileFailsClearlyAndStaysClosed()
    {
        QVERIFY(QDir().mkpath(m_Path));
        VXPGCache store;
        CSError error;
        QVERIFY(!store.initialize(kPassphrase, m_Path, error));
        QVERIFY(error.code() > 0);
        QVERIFY2(error.message().contains(m_Path.toLocal8Bit()), error.message().constData());
        QVERIFY(!store.keyExists("a"));
        QVERIFY(!store.createKey("a", "a", "a", kPassword, error));
        QCOMPARE(error.code(), VXPGCache::kErrorNotInitialized);
        QCOMPARE(error.message(), QByteArray("VXPG not initialized"));
        QDir().rmdir(m_Path);
    }

    void aSecondInitializationChangesNothing()
    {
        VXPGCache store;
        CSError error;
        QVERIFY(store.initialize(kPassphrase, m_Path, error));
        QVERIFY(store.initialize("other", m_Dir.filePath("other.keys"), error));
        QVERIFY(store.createKey("a", "a", "a", kPassword, error));
        QVERIFY(QFile::exists(m_Path));
        QVERIFY(!QFile::exists(m_Dir.filePath("other.keys")));
    }

    void aKeyWhoseSaveFailsServesThisRun()
    {
        const QString folder = m_Dir.filePath("gone");
        QVERIFY(QDir().mkpath(folder));
        VXPGCache store;
        CSError error;
        QVERIFY(store.initialize(kPassphrase, folder + "/VXPG.Keys", error));
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(!store.createKey("a", "a", "a", kPassword, error));
        QVERIFY(error.failed());
        QVERIFY(store.keyExists("a"));
        CSError second;
        QVERIFY(!store.exportPublicKey("a", second).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_VXPGCache)
#include "tst_VXPGCache.moc"
