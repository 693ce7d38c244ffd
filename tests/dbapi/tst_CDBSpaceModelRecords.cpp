#include <QtTest>

#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDeviceEntry.h"
#include "dbapi/CFileEntry.h"
#include "dbapi/CPathEntry.h"
#include "dbapi/CSpaceEntry.h"
#include "dbapi/CUserEntry.h"
#include "dbapi/CUserMetaEntry.h"
#include "dbapi/CUserModelEntry.h"
#include "dbapi/CVersionEntry.h"
#include "dbapi/CVersionMetaEntry.h"

// The space model's records and their log texts.
class tst_CDBSpaceModelRecords : public QObject
{
    Q_OBJECT

private slots:
    void defaultSpaceHasTheModelsDefaults()
    {
        const CSpaceEntry space;
        QCOMPARE(space.getPollInterval(), 30u);
        QCOMPARE(space.getPriority(), 1);
        QCOMPARE(space.getSpaceVersion(), 1u);
        QCOMPARE(space.getTransferEnabled(), 1u);
        QCOMPARE(space.getDownloadContent(), 4u);
        QCOMPARE(space.getSyncStatus(), 1u);
        QCOMPARE(space.getVersionCount(), 4294967295u);
        QCOMPARE(space.id(), 0u);
        QVERIFY(space.getSpaceName().isNull());
        QCOMPARE(CFileTreeEntry().id(), 0u);
        QCOMPARE(CFileTreeEntry().toString(), QStringLiteral("root"));
    }

    void eightBitSettersKeepTheLowByte()
    {
        CSpaceEntry space;
        space.setTransferEnabled(static_cast<quint8>(257));
        space.setSyncStatus(static_cast<quint8>(257));
        space.setDeleted(static_cast<quint8>(257));
        QCOMPARE(space.getTransferEnabled(), 1u);
        QCOMPARE(space.getSyncStatus(), 1u);
        QCOMPARE(space.getDeleted(), 1u);
    }

    void keyBytesReadAsText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ends at the first zero byte") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
        QTest::newRow("latin-1") << QByteArray("\xe9t\xe9") << QStringLiteral("\u00e9t\u00e9");
        QTest::newRow("empty") << QByteArray("") << QString();
        QTest::newRow("null") << QByteArray() << QString();
    }
    void keyBytesReadAsText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        CSpaceEntry space;
        space.setSpaceKey(bytes);
        QCOMPARE(space.getSpaceKey(), text);
        QVERIFY(!space.getSpaceKey().isNull() || text.isEmpty());
    }

    void userModelEntryNeitherOwnsNorHidesItsMember()
    {
        CUserEntry user;
        user.setID(7);
        CDeviceEntry device;
        {
            CUserModelEntry entry;
            QCOMPARE(entry.id(), 0u);
            entry.user = &user;
            entry.deviceEntries.append(&device);
            QCOMPARE(entry.id(), 7u);
        }
        // Still alive after the entry went.
        QCOMPARE(user.getID(), 7);
        QCOMPARE(device.getID(), 0u);
    }

    void pathEntryAssignmentTakesOverTheRow()
    {
        CPathEntry fresh;
        fresh.setID(12);
        fresh.setName(QStringLiteral("n\u00e4me"));
        fresh.setSize(99);
        fresh.setIsFile(true);
        fresh.setArchived(true);
        fresh.setCurrentVersionID(3);
        fresh.setCurrentInFSVersionID(2);
        fresh.setModifyTime(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
        CPathEntry held;
        held = fresh;
        QCOMPARE(held.id(), 12u);
        QCOMPARE(held.toString(), fresh.toString());
        QVERIFY(held.isArchived());
    }

    void spaceText()
    {
        CSpaceEntry space;
        space.setEntrySpaceID(5);
        const QString mask = CDBSecretMask::hiddenText();
        const QString text = space.toString();
        QVERIFY2(text.startsWith(QStringLiteral("\n\t\n\t ID: 5\n\tLocalUser: 0\n\tSpaceOwner: 0\n\tPollInterval: 30\n\t")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\n\tVersionCount: 4294967295\n\t")));
        QVERIFY(text.endsWith(QStringLiteral("\n\tDepotPassword: ") + mask + QStringLiteral("\n\t")));
        // The lead's two line feeds, one per further field, the closing one.
        QCOMPARE(text.count(QLatin1Char('\n')), 2 + 28 + 1);
    }

    void spaceTextNeverShowsItsSecrets()
    {
        CSpaceEntry plain;
        CSpaceEntry secret;
        secret.setSpacePassword(QStringLiteral("pw-one"));
        secret.setSpaceKey("key-two");
        QCOMPARE(secret.toString(), plain.toString());
        QVERIFY(!secret.toString().contains(QStringLiteral("pw-one")));
        QVERIFY(!secret.toString().contains(QStringLiteral("key-two")));
    }

    void recordTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        CUserEntry user;
        user.setID(-3);
        user.setEntrySpaceID(2);
        user.setRights(CRightMap::eAllRights);
        user.setUserName(QStringLiteral("anna"));
        user.setLocal(true);
        QTest::newRow("member") << user.toString()
                                << QStringLiteral("\n\t id: -3\n\t\t spaceID: 2\n\t\t RegServerID: 0\n\t\t Rechte: 2047"
                                                  "\n\t\t Status: 0\n\t\t GlobalID: \n\t\t RegServName: "
                                                  "\n\t\t UserName: anna\n\t\t isLocal: true");
        CDeviceEntry device;
        device.setID(4);
        device.setLastOnline(0.5);
        QTest::newRow("device") << device.toString()
                                << QStringLiteral("\n\t id: 4\n\tspaceID: 0\n\tuserID: 0\n\tRegServerDeviceID: 0"
                                                  "\n\tGlobalID: \n\tDeviceName: \n\tLastOnline: 0.5"
                                                  "\n\tDeviceStatus: 0\n\t");
        CUserMetaEntry meta;
        meta.setID(1);
        meta.setName(QStringLiteral("Email"));
        meta.setValue(QStringLiteral("a@x"));
        QTest::newRow("member meta") << meta.toString()
                                     << QStringLiteral("\n\t ID: 1\n\tName: Email\n\tSpaceID: 0\n\tType: "
                                                       "\n\tUserID: 0\n\tValue: a@x\n\t");
        CVersionEntry version;
        version.setID(9);
        version.setCreated(1.5e9);
        version.setVersionNumber(-2);
        QTest::newRow("version") << version.toString()
                                 << QStringLiteral("\n\t ID:\t9\n\t SpaceID:\t0\n\t FileID:\t0\n\t CreatorID:\t"
                                                   "\n\t GlobalID:\t\n\t Created:\t1.5e+09\n\t Size:\t0"
                                                   "\n\t VersionNumber:\t-2\n\t Flags:\t0\n\t AddedToSpace:\t0"
                                                   "\n\t UserName:\t");
        CVersionMetaEntry versionMeta;
        versionMeta.setName(QStringLiteral("Comment"));
        versionMeta.setType(QStringLiteral("T"));
        QTest::newRow("version meta") << versionMeta.toString()
                                      << QStringLiteral("\n\t ID:\t0\n\t SpaceID:\t0\n\t VersionID:\t0"
                                                        "\n\t Name:\tComment\n\t Type:\tT\n\t Value:\t"
                                                        "\n\t GlobalID:\t");
        CFileEntry file;
        file.setName(QStringLiteral("f"));
        file.setFlags(5);
        QTest::newRow("file") << file.toString()
                              << QStringLiteral("\n\t ID:\t0\n\t SpaceID:\t0\n\t CreatorID:\t\n\t CurrentVersionID:\t0"
                                                "\n\t Name:\tf\n\t Path:\t\n\t GlobalID:\t\n\t Created:\t0"
                                                "\n\t TrashTime:\t0\n\t Flags:\t5");
        CPathEntry path;
        path.setName(QStringLiteral("x"));
        path.setConflicted(true);
        QTest::newRow("folder row without time")
            << path.toString()
            << QStringLiteral("\n\t name: x\n\t size: 0\n\t path: \n\t creator: \n\t modifyTime: \n\t conflicted: 1"
                              "\n\t locID: 0\n\t isFile: 0\n\t versionNr: 0\n\t currentVID: 0\n\t currentInFSVID: 0");
    }
    void recordTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void memberWithDevicesText()
    {
        CUserEntry user;
        CDeviceEntry first;
        CDeviceEntry second;
        second.setID(2);
        CUserModelEntry entry;
        entry.deviceEntries = {&first, &second};
        QVERIFY(entry.toString().isEmpty());
        entry.user = &user;
        QCOMPARE(entry.toString(),
                 user.toString() + QLatin1Char('\n') + first.toString() + QLatin1Char('\n') + second.toString() +
                     QLatin1Char('\n'));
    }
};

QTEST_GUILESS_MAIN(tst_CDBSpaceModelRecords)
#include "tst_CDBSpaceModelRecords.moc"
