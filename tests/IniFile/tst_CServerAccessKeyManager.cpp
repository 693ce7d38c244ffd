#include <QtTest>

#include <atomic>

#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyManager.h"

class tst_CServerAccessKeyManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
    QString m_Own;
    QString m_Remote;
    CServerAccessKeyManager* m_Manager = nullptr;

    // A key in one of the two folders, under the registered user's key.
    static void writeKey(const QString& path, const QByteArray& depotId, int type, quint32 doduType,
                         const QString& hostName = QString())
    {
        CServerAccessKeyFile key;
        key.setCryptUserName(CGlobalData::instance()->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        key.setType(type);
        key.setVersion(QStringLiteral("2.0"));
        key.setGlobalDepotID(depotId);
        key.setDoduType(doduType);
        key.setHostName(hostName.isEmpty() ? QFileInfo(path).fileName() : hostName);
        key.setHostUrl(QStringLiteral("https://depot.example/"));
        key.setPassword(QStringLiteral("secret"));
        QVERIFY(key.save(path, true, true));
    }

    static void clearFolder(const QString& folder)
    {
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& entry : entries) {
            if (entry != QLatin1String("README.TXT"))
                QFile::remove(folder + entry);
        }
    }

    QString hostByDepot(const QByteArray& depotId)
    {
        CServerAccessKeyFile key;
        return m_Manager->getServerAccessKeyFile(depotId, key) ? key.getHostName() : QString();
    }

    QString hostBySpace(const QByteArray& spaceId)
    {
        CServerAccessKeyFile key;
        return m_Manager->getRemoteServerAccessKeyFile(spaceId, key) ? key.getHostName() : QString();
    }

    QStringList remoteNames()
    {
        QMap<QString, CServerAccessKeyFile> keys;
        m_Manager->getRemoteServerAccessKeyFiles(keys);
        return keys.keys();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Program.path()));
        CGlobalData::instance()->setUserName(QStringLiteral("anna"));
        m_Own = CGlobalData::instance()->getServerAccessKeysPath(true);
        m_Remote = CGlobalData::instance()->getRemoteServerAccessKeysPath(true);
        m_Manager = CServerAccessKeyManager::instance();
    }

    void init()
    {
        clearFolder(m_Own);
        clearFolder(m_Remote);
    }

    void emptyManagerAnswersEmpty()
    {
        QMap<QString, CServerAccessKeyFile> keys;
        keys.insert(QStringLiteral("stale"), CServerAccessKeyFile());
        CMessageCapture capture;
        QVERIFY(!m_Manager->reloadFiles());
        QCOMPARE(capture.matching(QStringLiteral("no remote server access key files found")).size(), 2);
        QVERIFY(m_Manager->getServerAccessKeyFiles(keys));
        QVERIFY(keys.isEmpty());
    }

    void ownKeysWithoutRemoteKeys()
    {
        writeKey(m_Own + QStringLiteral("Default_anna.dodu"), "D1", 1, 0);
        writeKey(m_Own + QStringLiteral("dav.sakws"), "D2", 4, 0);
        CMessageCapture capture;
        QVERIFY(!m_Manager->reloadFiles());
        QVERIFY(capture.contains(QStringLiteral("no remote server access key files found")));
        QCOMPARE(hostByDepot("D1"), QStringLiteral("Default_anna.dodu"));
        QCOMPARE(hostByDepot("D2"), QStringLiteral("dav.sakws"));
        QMap<QString, CServerAccessKeyFile> keys;
        QVERIFY(m_Manager->getServerAccessKeyFiles(keys));
        QCOMPARE(keys.keys(), QStringList({QStringLiteral("Default_anna.dodu"), QStringLiteral("dav.sakws")}));
        // Keys handed out carry no crypter inputs.
        QCOMPARE(keys.first().getCryptPassPhrase(), QString());
        QCOMPARE(keys.first().getPassword(), QStringLiteral("secret"));
    }

    void laterFileOwnsASharedDepotId()
    {
        writeKey(m_Own + QStringLiteral("b.dodu"), "SAME", 1, 0);
        writeKey(m_Own + QStringLiteral("a.dodu"), "SAME", 1, 0);
        writeKey(m_Own + QStringLiteral("x.sakhs"), "X", 1, 0);
        writeKey(m_Own + QStringLiteral("x.dodu"), "X", 1, 0);
        writeKey(m_Remote + QStringLiteral("S.sakw"), "R", 3, 1);
        QVERIFY(m_Manager->reloadFiles());
        QCOMPARE(hostByDepot("SAME"), QStringLiteral("a.dodu"));
        QCOMPARE(hostByDepot("X"), QStringLiteral("x.dodu"));
    }

    void remoteKeysBySpaceId()
    {
        writeKey(m_Remote + QStringLiteral("X.sakws"), "R1", 4, 1);
        writeKey(m_Remote + QStringLiteral("X.sakw"), "R2", 3, 1);
        writeKey(m_Remote + QStringLiteral("Y.sakw"), "R3", 3, 1);
        writeKey(m_Own + QStringLiteral("own.dodu"), "O", 1, 0);
        QVERIFY(m_Manager->reloadFiles());
        QCOMPARE(hostBySpace("X"), QStringLiteral("X.sakw"));
        QCOMPARE(hostBySpace("Y"), QStringLiteral("Y.sakw"));
        QCOMPARE(remoteNames(), QStringList({QStringLiteral("X.sakw"), QStringLiteral("X.sakws"), QStringLiteral("Y.sakw")}));
        // Own and remote keys do not mix; README.TXT is no key.
        QCOMPARE(hostBySpace("own"), QString());
        QVERIFY(!remoteNames().contains(QStringLiteral("README.TXT")));
    }

    void remoteKeyOfTheWrongKindStopsTheRemoteLoad_data()
    {
        QTest::addColumn<QString>("ownKind");
        QTest::addColumn<QString>("remoteKind");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("wrong kind read first") << QStringLiteral("s1.sakws") << QStringLiteral("s2.sakw") << QStringList();
        QTest::newRow("wrong kind read last") << QStringLiteral("s1.sakw") << QStringLiteral("s2.sakws")
                                              << QStringList{QStringLiteral("s2.sakws")};
    }

    void remoteKeyOfTheWrongKindStopsTheRemoteLoad()
    {
        QFETCH(QString, ownKind);
        QFETCH(QString, remoteKind);
        QFETCH(QStringList, loaded);
        writeKey(m_Own + QStringLiteral("own.dodu"), "O", 1, 0);
        writeKey(m_Remote + ownKind, "W", 3, CServerAccessKeyFile::eOwnDepot);
        writeKey(m_Remote + remoteKind, "R", 3, CServerAccessKeyFile::eRemoteDepot);
        CMessageCapture capture;
        QVERIFY(!m_Manager->reloadFiles());
        QVERIFY(capture.contains(QStringLiteral("(sak.getDoduType() == CServerAccessKeyFile::eRemoteDepot)")));
        QCOMPARE(remoteNames(), loaded);
        QCOMPARE(hostByDepot("O"), QStringLiteral("own.dodu"));
    }

    void hiddenRemoteFileHasNoSpaceId()
    {
        writeKey(m_Own + QStringLiteral("own.dodu"), "O", 1, 0);
        writeKey(m_Remote + QStringLiteral(".sakw"), "R", 3, 1);
        CMessageCapture capture;
        QVERIFY(m_Manager->reloadFiles());
        QVERIFY(capture.contains(QStringLiteral("!globalSpaceID.isEmpty()")));
        QCOMPARE(remoteNames(), QStringList{QStringLiteral(".sakw")});
        QCOMPARE(hostBySpace(QByteArray()), QString());
    }

    void unreadableFileIsSkipped()
    {
        QFile broken(m_Own + QStringLiteral("broken.sakws"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(100, 'z'));
        broken.close();
        writeKey(m_Own + QStringLiteral("good.dodu"), "G", 1, 0);
        writeKey(m_Remote + QStringLiteral("S.sakw"), "R", 3, 1);
        CMessageCapture capture;
        QVERIFY(!m_Manager->reloadFiles());
        QVERIFY(capture.contains(QStringLiteral("error loading server access key file \"%1\"").arg(broken.fileName())));
        QCOMPARE(hostByDepot("G"), QStringLiteral("good.dodu"));
    }

    void lookupOverwritesOnlyWhenFound()
    {
        writeKey(m_Own + QStringLiteral("k.dodu"), "K", 1, 0, QStringLiteral("stored"));
        writeKey(m_Remote + QStringLiteral("S.sakw"), "R", 3, 1);
        QVERIFY(m_Manager->reloadFiles());
        CServerAccessKeyFile out;
        out.setHostName(QStringLiteral("mine"));
        out.setCryptPassPhrase(QStringLiteral("input"));
        QVERIFY(!m_Manager->getServerAccessKeyFile("absent", out));
        QCOMPARE(out.getHostName(), QStringLiteral("mine"));
        QVERIFY(m_Manager->getServerAccessKeyFile("K", out));
        QCOMPARE(out.getHostName(), QStringLiteral("stored"));
        QCOMPARE(out.getCryptPassPhrase(), QString());
    }

    void reloadWhileOthersLookUp()
    {
        for (int i = 0; i < 5; ++i)
            writeKey(m_Own + QStringLiteral("k%1.dodu").arg(i), QByteArray("K") + QByteArray::number(i), 1, 0,
                     QStringLiteral("host%1").arg(i));
        writeKey(m_Remote + QStringLiteral("S.sakw"), "R", 3, 1);
        QVERIFY(m_Manager->reloadFiles());
        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        QList<QThread*> readers;
        for (int t = 0; t < 4; ++t) {
            readers << QThread::create([&, t]() {
                while (!stop) {
                    CServerAccessKeyFile key;
                    const int i = t % 5;
                    if (!m_Manager->getServerAccessKeyFile(QByteArray("K") + QByteArray::number(i), key) ||
                        key.getHostName() != QStringLiteral("host%1").arg(i) || key.getPassword() != QLatin1String("secret"))
                        ++wrong;
                    QMap<QString, CServerAccessKeyFile> all;
                    if (!m_Manager->getServerAccessKeyFiles(all) || (all.size() != 5 && all.size() != 0))
                        ++wrong;
                }
            });
            readers.last()->start();
        }
        int failedReloads = 0;
        for (int i = 0; i < 20; ++i) {
            if (!m_Manager->reloadFiles())
                ++failedReloads;
        }
        stop = true;
        for (QThread* thread : readers) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QCOMPARE(failedReloads, 0);
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CServerAccessKeyManager)
#include "tst_CServerAccessKeyManager.moc"
