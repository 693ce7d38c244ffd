#include <QtTest>

#include "CFileSizeLimit.h"
#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CSpaceCookieFile.h"

class tst_CSpaceCookieFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    int m_Case = 0;
    QString m_Path;

    static CSpaceCookie cookie(quint32 id, const QString& device, const QString& space)
    {
        CSpaceCookie result;
        result.setID(id);
        result.setGlobalDeviceID(device);
        result.setGlobalSpaceID(space);
        return result;
    }

    void writePlain(const QString& body)
    {
        QFile file(m_Path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KorvaluneSpace>");
        file.write(body.toUtf8());
        file.write("</KorvaluneSpace>");
    }

    static QString element(const QString& attributes, const QString& device, const QString& space,
                           const QString& volume = QStringLiteral("<SerialNumber>9</SerialNumber>"
                                                                  "<DriveType>Fixed</DriveType><FileSystem/>"))
    {
        return QStringLiteral("<SpaceCookie %1><Identification><GlobalDeviceID>%2</GlobalDeviceID>"
                              "<GlobalSpaceID>%3</GlobalSpaceID></Identification><Description><Volume>%4</Volume>"
                              "</Description></SpaceCookie>")
            .arg(attributes, device, space, volume);
    }

    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void init()
    {
        ++m_Case;
        const QString folder = m_Dir.filePath(QStringLiteral("%1/.korvalune").arg(m_Case));
        QVERIFY(QDir().mkpath(folder));
        m_Path = folder + QLatin1Char('/') + CGlobalData::getSpaceCookieFileName();
    }

    void roundTrip()
    {
        CSpaceCookieFile file(m_Path);
        CSpaceCookie mine = cookie(3, QStringLiteral("DEV-A"), QStringLiteral("SP-1"));
        const QDateTime created(QDate(2012, 5, 6), QTime(7, 8, 9, 123));
        mine.setCreated(created);
        mine.setDriveType(CSpaceCookie::eRemovable);
        mine.setSerialNumber(18446744073709551615ULL);
        mine.setFileSystem(QStringLiteral("ext4"));
        QVERIFY(file.addCookie(mine));
        CSpaceCookie other = cookie(5, QStringLiteral("DEV-B"), QStringLiteral("SP-2"));
        other.setPlatform(CSpaceCookie::eMac);
        QVERIFY(file.addCookie(other));
        QVERIFY(file.saveFile());
        QVERIFY(!readBytes(m_Path).startsWith("<?xml"));

        CSpaceCookieFile read(m_Path);
        QVERIFY(read.loadFile());
        QCOMPARE(read.getCookieCount(), 2);
        CSpaceCookie back;
        QVERIFY(read.getCookie(3, back));
        QCOMPARE(back.getGlobalDeviceID(), QStringLiteral("DEV-A"));
        QCOMPARE(back.getCreated(), created);
        QCOMPARE(back.getDriveType(), CSpaceCookie::eRemovable);
        QCOMPARE(back.getPlatform(), CSpaceCookie::eLinux);
        QCOMPARE(back.getSerialNumber(), 18446744073709551615ULL);
        QCOMPARE(back.getFileSystem(), QStringLiteral("ext4"));
        QCOMPARE(back.getMajorVersion(), 2u);
        QCOMPARE(back.getMinorVersion(), 0u);
        QVERIFY(read.getCookie(5, back));
        QCOMPARE(back.getPlatform(), CSpaceCookie::eMac);
        quint32 id = 0;
        QVERIFY(read.findCookieByGlobalSpaceID(QStringLiteral("SP-2"), id));
        QCOMPARE(id, 5u);
        QVERIFY(read.findCookieByGlobalDeviceID(QStringLiteral("DEV-A"), id));
        QCOMPARE(id, 3u);
        QVERIFY(!read.findCookieByGlobalDeviceID(QStringLiteral("dev-a"), id));
    }

    void lenientReading()
    {
        writePlain(element(QStringLiteral("ID=\"4\" Version=\"3.1\" PLATFORM=\"UNIX\""), QStringLiteral("D1"),
                           QStringLiteral("S1"), QStringLiteral("<serialnumber>5</serialnumber><DRIVETYPE>REMOVABLE</DRIVETYPE>")) +
                   element(QStringLiteral("id=\"9\" version=\"1.2.3\""), QStringLiteral("D2"), QStringLiteral("S2")));
        CSpaceCookieFile file(m_Path);
        QVERIFY(file.loadFile());
        CSpaceCookie first;
        QVERIFY(file.getCookie(4, first));
        QCOMPARE(first.getPlatform(), CSpaceCookie::eUnix);
        QCOMPARE(first.getDriveType(), CSpaceCookie::eRemovable);
        QCOMPARE(first.getSerialNumber(), quint64(5));
        QCOMPARE(first.getMajorVersion(), 3u);
        QCOMPARE(first.getMinorVersion(), 1u);
        // A version of three numbers leaves the working record's version.
        CSpaceCookie second;
        QVERIFY(file.getCookie(9, second));
        QCOMPARE(second.getMajorVersion(), 3u);
        QCOMPARE(second.getPlatform(), CSpaceCookie::eUnix);
        QCOMPARE(second.getDriveType(), CSpaceCookie::eFixed);
    }

    void cookieWithoutChildrenInheritsThePreviousOne()
    {
        writePlain(QStringLiteral("<SpaceCookie id=\"1\"/>") + element(QStringLiteral("id=\"2\""), QStringLiteral("D2"),
                                                                     QStringLiteral("S2")) +
                   QStringLiteral("<SpaceCookie id=\"3\"/>") +
                   element(QStringLiteral("id=\"4\""), QStringLiteral("D4"), QStringLiteral("S4")));
        CMessageCapture capture;
        CSpaceCookieFile file(m_Path);
        QVERIFY(file.loadFile());
        QCOMPARE(file.getCookieCount(), 3);
        CSpaceCookie first;
        QVERIFY(file.getCookie(1, first));
        QCOMPARE(first.getGlobalDeviceID(), QString());
        QVERIFY(capture.contains(QStringLiteral("A cookie associated with GlobalDeviceID: \"D2\" already exists.")));
        QVERIFY(!file.getCookie(3, first));
    }

    void parseFailures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("no description")
            << element(QStringLiteral("id=\"1\""), QStringLiteral("D1"), QStringLiteral("S1")) +
                   QStringLiteral("<SpaceCookie id=\"2\"><Identification><GlobalDeviceID>D2</GlobalDeviceID>"
                                  "</Identification></SpaceCookie>")
            << false << 1 << QStringLiteral("no cookies found in file");
        QTest::newRow("volume without children")
            << element(QStringLiteral("id=\"1\""), QStringLiteral("D1"), QStringLiteral("S1"), QString()) << true << 1
            << QStringLiteral("Parser error");
        QTest::newRow("no cookie at all") << QStringLiteral("<Other/>") << false << 0
                                          << QStringLiteral("no cookies found in file");
    }

    void parseFailures()
    {
        QFETCH(QString, body);
        QFETCH(bool, loaded);
        QFETCH(int, count);
        QFETCH(QString, message);
        writePlain(body);
        CMessageCapture capture;
        CSpaceCookieFile file(m_Path);
        QCOMPARE(file.loadFile(), loaded);
        QCOMPARE(file.getCookieCount(), count);
        QVERIFY(capture.contains(message));
        // What could not be parsed is protected; a volume without children parses.
        QCOMPARE(file.isUnreadable(), !loaded);
    }

    void idsAreHandedOutAfterTheHighest()
    {
        writePlain(element(QStringLiteral("id=\"7\""), QStringLiteral("D7"), QStringLiteral("S7")) +
                   element(QStringLiteral("id=\"2\""), QStringLiteral("D2"), QStringLiteral("S2")));
        CSpaceCookieFile file(m_Path);
        QVERIFY(file.loadFile());
        CSpaceCookie added = cookie(0, QStringLiteral("D8"), QStringLiteral("S8"));
        QVERIFY(file.addCookie(added));
        QCOMPARE(added.getID(), 8u);
        // The highest id stays as loaded: a second new cookie gets the same id.
        CSpaceCookie again = cookie(0, QStringLiteral("D9"), QStringLiteral("S9"));
        QVERIFY(!file.addCookie(again));
    }

    void addAndReplaceRules()
    {
        CSpaceCookieFile file(m_Path);
        CSpaceCookie first = cookie(1, QStringLiteral("D1"), QStringLiteral("S1"));
        QVERIFY(file.addCookie(first));
        CMessageCapture capture;
        CSpaceCookie sameDevice = cookie(2, QStringLiteral("D1"), QStringLiteral("S2"));
        QVERIFY(!file.addCookie(sameDevice));
        QVERIFY(capture.contains(QStringLiteral("A cookie associated with GlobalDeviceID:")));
        CSpaceCookie sameSpace = cookie(2, QStringLiteral("D2"), QStringLiteral("S1"));
        QVERIFY(!file.addCookie(sameSpace));
        QVERIFY(capture.contains(QStringLiteral("A cookie associated with GlobalSpaceID:")));

        CSpaceCookie second = cookie(2, QStringLiteral("D2"), QStringLiteral("S2"));
        QVERIFY(file.addCookie(second));
        CSpaceCookie replacement = cookie(99, QStringLiteral("D1"), QStringLiteral("S1"));
        replacement.setFileSystem(QStringLiteral("new"));
        QVERIFY(file.replaceCookie(1, replacement));
        CSpaceCookie back;
        QVERIFY(file.getCookie(1, back));
        QCOMPARE(back.getFileSystem(), QStringLiteral("new"));
        QVERIFY(!file.replaceCookie(1, cookie(1, QStringLiteral("D2"), QStringLiteral("S9"))));
        QVERIFY(capture.contains(QStringLiteral("GlobalDeviceID does not match the cookie to replace ...")));
        QVERIFY(!file.replaceCookie(5, cookie(5, QStringLiteral("D5"), QStringLiteral("S5"))));
        QVERIFY(file.removeCookie(2));
        QVERIFY(!file.removeCookie(2));
    }

    void emptyMapIsNeverSaved()
    {
        CSpaceCookieFile file(m_Path);
        CSpaceCookie only = cookie(1, QStringLiteral("D1"), QStringLiteral("S1"));
        QVERIFY(file.addCookie(only));
        QVERIFY(file.saveFile());
        const QByteArray before = readBytes(m_Path);
        QVERIFY(file.removeCookie(1));
        CMessageCapture capture;
        QVERIFY(!file.saveFile());
        QVERIFY(capture.contains(QStringLiteral("no data supplied ...")));
        QCOMPARE(readBytes(m_Path), before);
    }

    void unreadableFileIsNotReplaced()
    {
        QFile damaged(m_Path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(80, 'q'));
        damaged.close();
        const QByteArray before = readBytes(m_Path);

        // The usual sequence: load, add the own cookie, save.
        CSpaceCookieFile file(m_Path);
        CMessageCapture capture;
        QVERIFY(!file.loadFile());
        QVERIFY(file.isUnreadable());
        CSpaceCookie mine = cookie(0, QStringLiteral("ME"), QStringLiteral("S"));
        QVERIFY(file.addCookie(mine));
        QVERIFY(!file.saveFile());
        QVERIFY(capture.contains(QStringLiteral("cookie file could not be read, not replacing it:")));
        QCOMPARE(readBytes(m_Path), before);

        // Allowed on purpose, the unreadable file is kept beside it.
        file.allowReplacingUnreadableFile();
        QVERIFY(file.saveFile());
        QCOMPARE(readBytes(m_Path + QStringLiteral(".old")), before);
        CSpaceCookieFile read(m_Path);
        QVERIFY(read.loadFile());
        QCOMPARE(read.getCookieCount(), 1);
    }

    // Read whole, only its last cookie refused as a duplicate: the file is
    // not protected as unreadable, and the own cookie can be saved into it.
    void fileWhoseLastCookieIsADuplicateCanBeSaved()
    {
        writePlain(element(QStringLiteral("id=\"1\""), QStringLiteral("D1"), QStringLiteral("S1")) +
                   element(QStringLiteral("id=\"2\""), QStringLiteral("D1"), QStringLiteral("S2")));
        CSpaceCookieFile file(m_Path);
        QVERIFY(!file.loadFile());
        QCOMPARE(file.getCookieCount(), 1);
        QVERIFY(!file.isUnreadable());
        CSpaceCookie mine = cookie(0, QStringLiteral("ME"), QStringLiteral("S9"));
        QVERIFY(file.addCookie(mine));
        QVERIFY(file.saveFile());
        CSpaceCookieFile read(m_Path);
        QVERIFY(read.loadFile());
        QCOMPARE(read.getCookieCount(), 2);
        quint32 id = 0;
        QVERIFY(read.findCookieByGlobalDeviceID(QStringLiteral("D1"), id));
        QVERIFY(read.findCookieByGlobalDeviceID(QStringLiteral("ME"), id));
    }

    void failedSaveKeepsTheOtherCookies()
    {
        CSpaceCookieFile file(m_Path);
        CSpaceCookie other = cookie(1, QStringLiteral("OTHER"), QStringLiteral("S1"));
        QVERIFY(file.addCookie(other));
        QVERIFY(file.saveFile());
        CSpaceCookie mine = cookie(2, QStringLiteral("ME"), QStringLiteral("S2"));
        QVERIFY(file.addCookie(mine));
        {
            CFileSizeLimit limit(16);
            QVERIFY(!file.saveFile());
        }
        CSpaceCookieFile read(m_Path);
        QVERIFY(read.loadFile());
        QCOMPARE(read.getCookieCount(), 1);
    }

    void pathThatIsAFolder()
    {
        CSpaceCookieFile file(QFileInfo(m_Path).path());
        CMessageCapture capture;
        QVERIFY(!file.loadFile());
        QVERIFY(capture.contains(QStringLiteral("Failed to ")));
        QVERIFY(capture.contains(QStringLiteral("check cookie file")));
        QVERIFY(capture.contains(QStringLiteral("is a directory")));
        QCOMPARE(file.getCookieCount(), 0);
        QVERIFY(!file.isUnreadable());
    }

    void missingFile()
    {
        CSpaceCookieFile file(m_Path);
        CMessageCapture capture;
        QVERIFY(!file.loadFile());
        QVERIFY(capture.contains(QStringLiteral("not found")));
        CSpaceCookie mine = cookie(0, QStringLiteral("ME"), QStringLiteral("S"));
        QVERIFY(file.addCookie(mine));
        QCOMPARE(mine.getID(), 1u);
        QVERIFY(file.saveFile());
    }
};

QTEST_GUILESS_MAIN(tst_CSpaceCookieFile)
#include "tst_CSpaceCookieFile.moc"
