#include <QtTest>

#include "CMessageCapture.h"
#include "IniFile/CXMLReader.h"

class tst_CXMLReader : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::newRow("first of two") << QStringLiteral("<r><SpaceName>a</SpaceName><SpaceName>b</SpaceName></r>")
                                      << QStringLiteral("SpaceName") << QStringLiteral("a");
        QTest::newRow("nested text joined") << QStringLiteral("<r><SpaceName>x<i>y</i><i>z</i></SpaceName></r>")
                                            << QStringLiteral("SpaceName") << QStringLiteral("xyz");
        QTest::newRow("deep in the tree") << QStringLiteral("<r><a><b><DEVICEID>7</DEVICEID></b></a></r>")
                                          << QStringLiteral("DEVICEID") << QStringLiteral("7");
        QTest::newRow("missing") << QStringLiteral("<r><a/></r>") << QStringLiteral("SpaceName") << QString();
        QTest::newRow("case-sensitive") << QStringLiteral("<r><deviceid>7</deviceid></r>") << QStringLiteral("DEVICEID")
                                        << QString();
    }

    void lookups()
    {
        QFETCH(QString, xml);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        CXMLReader reader;
        QVERIFY(reader.loadInXMLByString(xml));
        QCOMPARE(reader.getTagValue(tag), value);
        QCOMPARE(reader.getFirstElement(tag).isNull(), value.isEmpty() && !xml.contains(tag));
    }

    void namedFields()
    {
        CXMLReader reader;
        QVERIFY(reader.loadInXMLByString(QStringLiteral(
            "<m><GlobalSpaceID>G</GlobalSpaceID><SpaceKey>K</SpaceKey><DEVICEID>3</DEVICEID>"
            "<version>2.0</version><distributor>ABC</distributor><SHA256PASSWD>h</SHA256PASSWD></m>")));
        QCOMPARE(reader.getGlobalSpaceID(), QStringLiteral("G"));
        QCOMPARE(reader.getSpaceKey(), QStringLiteral("K"));
        QCOMPARE(reader.getDeviceID(), QStringLiteral("3"));
        QCOMPARE(reader.getUserDeviceID(), QStringLiteral("3"));
        QCOMPARE(reader.getVersion(), QStringLiteral("2.0"));
        QCOMPARE(reader.getDistributor(), QStringLiteral("ABC"));
        QCOMPARE(reader.getSHA256Password(), QStringLiteral("h"));
        QCOMPARE(reader.getSpaceName(), QString());
    }

    void readerWithoutPathAssertsAtEachLookup()
    {
        CMessageCapture capture;
        CXMLReader reader;
        QVERIFY(!reader.loadInXMLByString(QStringLiteral("<broken")));
        QVERIFY(capture.contains(QStringLiteral("Failed to parse the file into a DOM tree.")));
        capture.clear();
        QCOMPARE(reader.getValue(QStringLiteral("a")), QString());
        QCOMPARE(reader.getValue(QStringLiteral("a")), QString());
        QCOMPARE(capture.matching(QStringLiteral("m_FilePath.length() > 0")).size(), 2);
    }

    void fileThatIsNoXmlIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reply.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not xml");
        file.close();

        CMessageCapture capture;
        CXMLReader reader;
        QVERIFY(!reader.setFilePathAndLoad(path));
        QVERIFY(capture.contains(QStringLiteral("Failed to parse the file into a DOM tree.")));
        // The next lookup loads the file again and finds it repaired.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<r><SpaceName>now</SpaceName></r>");
        file.close();
        QCOMPARE(reader.getSpaceName(), QStringLiteral("now"));

        CXMLReader missing;
        QVERIFY(!missing.setFilePathAndLoad(dir.filePath(QStringLiteral("missing.xml"))));
        QVERIFY(capture.contains(QStringLiteral("Failed to open file for reading.")));
    }

    void toStringIndentsByOneSpace()
    {
        CXMLReader reader;
        QVERIFY(reader.loadInXMLByString(QStringLiteral("<r><a><b>t</b></a></r>")));
        QCOMPARE(reader.toString(), QStringLiteral("<r>\n <a>\n  <b>t</b>\n </a>\n</r>\n"));
    }
};

QTEST_GUILESS_MAIN(tst_CXMLReader)
#include "tst_CXMLReader.moc"
