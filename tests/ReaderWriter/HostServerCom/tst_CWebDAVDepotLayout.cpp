#include <QtTest>

#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"

namespace
{
// A page folder listing as Apache's mod_dav answers a PROPFIND of depth 1
// (trimmed to the parts the parser reads), with a percent-encoded space
// folder, a temporary message file and a folder entry.
const QByteArray kApacheListing =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:multistatus xmlns:D=\"DAV:\" xmlns:ns0=\"DAV:\">\n"
    "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n"
    "<D:href>/depot/my%20space/log/0L/</D:href>\n"
    "<D:propstat><D:prop><lp1:displayname/></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>\n"
    "</D:response>\n"
    "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n"
    "<D:href>/depot/my%20space/log/0L/0M</D:href>\n"
    "<D:propstat><D:prop><lp1:displayname/></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>\n"
    "</D:response>\n"
    "<D:response><D:href>/depot/my%20space/log/0L/1M</D:href></D:response>\n"
    "<D:response><D:href>/depot/my%20space/log/0L/2M</D:href></D:response>\n"
    "<D:response><D:href>/depot/my%20space/log/0L/4M</D:href></D:response>\n"
    "<D:response><D:href>/depot/my%20space/log/0L/7A7F03B1C2D3E4F5A6B7C8D9E0F1A2B3CM</D:href></D:response>\n"
    "</D:multistatus>\n";

// The same kind of listing with full URLs and another namespace prefix, as
// other servers write it.
const QByteArray kFullUrlListing =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<multistatus xmlns=\"DAV:\">\n"
    "<response><href>http://127.0.0.1:8080/dav/s/log/3L/</href></response>\n"
    "<response><href>http://127.0.0.1:8080/dav/s/log/3L/0M</href></response>\n"
    "<response><href>http://127.0.0.1:8080/dav/s/log/3L/N%C3%A4me%20x</href></response>\n"
    "</multistatus>\n";

QStringList names(const QList<CPath>& list)
{
    QStringList out;
    for (const CPath& path : list)
        out << path.toString();
    return out;
}
} // namespace

// Where a space's log and blobs lie on a WebDAV depot and how the next free
// log position is found from a page listing.
class tst_CWebDAVDepotLayout : public QObject
{
    Q_OBJECT

private slots:
    void positionsLieInPages_data()
    {
        QTest::addColumn<quint64>("position");
        QTest::addColumn<quint64>("pageSize");
        QTest::addColumn<QString>("path");
        QTest::newRow("2345") << quint64(2345) << quint64(2000) << "log/1L/345M";
        QTest::newRow("1999") << quint64(1999) << quint64(2000) << "log/0L/1999M";
        QTest::newRow("2000") << quint64(2000) << quint64(2000) << "log/1L/0M";
        QTest::newRow("0") << quint64(0) << quint64(2000) << "log/0L/0M";
        QTest::newRow("page size 5") << quint64(12) << quint64(5) << "log/2L/2M";
        QTest::newRow("no page size") << quint64(12) << quint64(0) << "";
    }

    void positionsLieInPages()
    {
        QFETCH(quint64, position);
        QFETCH(quint64, pageSize);
        QFETCH(QString, path);
        QCOMPARE(CWebDAVDepotLayout::logMessagePath(position, pageSize).toString(), path);
    }

    void blobsLieUnderThreeCharactersOfTheirId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("id") << "0123456789ABCDEF0123456789ABCDEF"
                            << "data/012/0123456789ABCDEF0123456789ABCDEF";
        QTest::newRow("too short") << "0123456789ABCDEF01" << "";
        QTest::newRow("climbs out") << "0123456789ABCDEF/../../etc/passwd" << "";
        QTest::newRow("dot dot") << ".." << "";
    }

    void blobsLieUnderThreeCharactersOfTheirId()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        CMessageCapture capture;
        QCOMPARE(CWebDAVDepotLayout::blobPath(id).toString(), path);
    }

    void onlyLogNamesHaveNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("has");
        QTest::addColumn<quint32>("number");
        QTest::newRow("message") << "345M" << "M" << true << quint32(345);
        QTest::newRow("page") << "12L" << "L" << true << quint32(12);
        QTest::newRow("temporary file") << "A7F03B1C2D3E4F5A6B7C8D9E0F1A2B3CM" << "M" << false << quint32(0);
        QTest::newRow("temporary file with leading digits") << "7A7F03B1C2D3E4F5A6B7C8D9E0F1A2B3CM" << "M" << false
                                                            << quint32(0);
        QTest::newRow("page for a message") << "12L" << "M" << false << quint32(0);
        QTest::newRow("no digits") << "M" << "M" << false << quint32(0);
        QTest::newRow("too large") << "99999999999M" << "M" << false << quint32(0);
        QTest::newRow("uploaded mark") << "5M_uploaded" << "M" << false << quint32(0);
    }

    void onlyLogNamesHaveNumbers()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(bool, has);
        QFETCH(quint32, number);
        quint32 got = 0;
        QCOMPARE(CWebDAVDepotLayout::numberOfName(name, suffix.at(0), got), has);
        if (has)
            QCOMPARE(got, number);
    }

    void nextFreeSlotFillsTheFirstGap_data()
    {
        QTest::addColumn<QList<quint32>>("numbers");
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("next");
        const QList<quint32> listed{0, 1, 2, 4};
        QTest::newRow("from 1") << listed << quint32(1) << quint32(3);
        QTest::newRow("from 5") << listed << quint32(5) << quint32(5);
        QTest::newRow("from 0") << listed << quint32(0) << quint32(3);
        QTest::newRow("from 3") << listed << quint32(3) << quint32(3);
        QTest::newRow("empty") << QList<quint32>() << quint32(7) << quint32(7);
        QTest::newRow("unsorted, doubled") << QList<quint32>{4, 2, 2, 3} << quint32(2) << quint32(5);
    }

    void nextFreeSlotFillsTheFirstGap()
    {
        QFETCH(QList<quint32>, numbers);
        QFETCH(quint32, start);
        QFETCH(quint32, next);
        QCOMPARE(CWebDAVDepotLayout::getNextFreeSlot(numbers, start), next);
    }

    void aDoubledNumberIsLogged()
    {
        CMessageCapture capture;
        QCOMPARE(CWebDAVDepotLayout::getNextFreeSlot({7, 7}, 7), quint32(8));
        QVERIFY(capture.contains(QStringLiteral("removing doubled")));
    }

    void listingsGiveNamesRelativeToTheFolder_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("absolute paths") << kApacheListing
                                        << QStringList{"0M", "1M", "2M", "4M", "7A7F03B1C2D3E4F5A6B7C8D9E0F1A2B3CM"};
        QTest::newRow("full urls") << kFullUrlListing << QStringList{"0M", QString::fromUtf8("Näme x")};
    }

    void listingsGiveNamesRelativeToTheFolder()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, names);
        QList<CPath> list;
        QVERIFY(CWebDAVDepotLayout::parseListDirContent(reply, list));
        QCOMPARE(::names(list), names);
    }

    void aBrokenListingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("<html><body>Forbidden");
        QTest::newRow("no href") << QByteArray("<D:multistatus xmlns:D=\"DAV:\"></D:multistatus>");
    }

    void aBrokenListingIsRefused()
    {
        QFETCH(QByteArray, reply);
        CMessageCapture capture;
        QList<CPath> list{CPath("left over")};
        QVERIFY(!CWebDAVDepotLayout::parseListDirContent(reply, list));
    }

    void anHrefEqualToTheFolderIsSkipped()
    {
        CMessageCapture capture;
        const QByteArray reply = "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a/log/0L/</D:href></D:response>"
                                 "<D:response><D:href>/a/log/0L</D:href></D:response></D:multistatus>";
        QList<CPath> list;
        QVERIFY(CWebDAVDepotLayout::parseListDirContent(reply, list));
        QVERIFY(list.isEmpty());
        QVERIFY(capture.contains(QStringLiteral("empty path")));
    }

    void thePositionRuleMovesTheTargetToAFreeFile_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QString>("target");
        QTest::addColumn<quint32>("pageSize");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("outcome");
        const QString page = QStringLiteral("/depot/my space/log/0L/");
        QTest::newRow("taken: to the gap") << kApacheListing << page + "1M" << quint32(2000) << page + "3M"
                                           << int(CWebDAVDepotLayout::eSamePage);
        QTest::newRow("free: stays") << kApacheListing << page + "5M" << quint32(2000) << page + "5M"
                                     << int(CWebDAVDepotLayout::eSamePage);
        // The temporary file's leading digit 7 takes no position.
        QTest::newRow("temporary file is no message") << kApacheListing << page + "7M" << quint32(2000) << page + "7M"
                                                      << int(CWebDAVDepotLayout::eSamePage);
        QTest::newRow("page full") << kApacheListing << page + "2M" << quint32(3)
                                   << QStringLiteral("/depot/my space/log/1L/0M")
                                   << int(CWebDAVDepotLayout::eNextPage);
        QTest::newRow("unreadable listing: stays") << QByteArray("garbage") << page + "1M" << quint32(2000)
                                                   << page + "1M" << int(CWebDAVDepotLayout::eSamePage);
    }

    void thePositionRuleMovesTheTargetToAFreeFile()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QString, target);
        QFETCH(quint32, pageSize);
        QFETCH(QString, moved);
        QFETCH(int, outcome);
        CMessageCapture capture;
        CPath path(target);
        QCOMPARE(int(CWebDAVDepotLayout::applyPositionRule(listing, path, pageSize)), outcome);
        QCOMPARE(path.toString(), moved);
    }
};

QTEST_GUILESS_MAIN(tst_CWebDAVDepotLayout)
#include "tst_CWebDAVDepotLayout.moc"
