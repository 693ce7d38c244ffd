#include <QtTest>

#include "CApacheDavServer.h"
#include "CFaultProxy.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CDAV.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"
#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace
{
constexpr int kWait = 30000;
constexpr quint64 kJob = 77;

// What a logical protocol reports, in order.
class CRecorder : public QObject
{
public:
    explicit CRecorder(ALogicalProtocol* protocol)
    {
        connect(protocol, &ALogicalProtocol::doTransferFinished, this, [this](quint64 id) { add("finished", id); });
        connect(protocol, &ALogicalProtocol::doTransferFailed, this, [this](quint64 id) { add("failed", id); });
        connect(protocol, &ALogicalProtocol::doTransferFailedInternal, this,
                [this](quint64 id, AProtocol::TInternalErrorType e) { add(QStringLiteral("internal %1").arg(e), id); });
        connect(protocol, &ALogicalProtocol::doTimeOut, this, [this](quint64 id) { add("timeout", id); });
        connect(protocol, &ALogicalProtocol::doNextTransfer, this, [this](bool) { m_Events << "next"; });
        connect(protocol, &ALogicalProtocol::doNewMessage, this,
                [this](quint32 id, const QString& file, quint64 length, const QByteArray& name) {
                    m_Events << QStringLiteral("message %1 %2 %3 %4").arg(id).arg(file).arg(length).arg(
                        QString::fromLatin1(name));
                });
    }
    void add(const QString& what, quint64 id)
    {
        m_Events << what;
        m_Ids << id;
    }
    QStringList m_Events;
    QList<quint64> m_Ids;
};
} // namespace

// The logical protocol of WebDAV depots: the space's log position from the
// database, appends onto free positions of the right page, reads that
// report new messages, free positions and unreadable files.
class tst_CDAV : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CApacheDavServer m_Server;
    CDBSpaceModelAPI* m_DB = nullptr;
    int m_Folder = 0;
    QString m_Space;

    CTransferUrl2 url(const QString& relative) const
    {
        CTransferUrl2 url;
        url.setUrl(m_Server.depotUrl(m_Space + QLatin1Char('/') + relative));
        return url;
    }

    ATransferObject* message(const QString& path) const
    {
        ATransferObject* object = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(2);
        object->init(0, path, 0);
        return object;
    }

    CDAV* newDAV() const
    {
        return static_cast<CDAV*>(CPrototypeFactory<ALogicalProtocol, false>::instance()->newInstance(2));
    }

    bool setPosition(const QString& text)
    {
        return m_Database.runSql(QStringLiteral("DELETE FROM kl2.tbl_space; INSERT INTO kl2.tbl_space (ID, LogPosition) "
                                                "VALUES (5, '%1');")
                                     .arg(text));
    }

    QString package(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_Local.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // The address a message is appended under: its own name in the page
    // folder of the position.
    CTransferUrl2 appendUrl(quint64 position, quint64 pageSize, const QString& globalID) const
    {
        CPath path = CWebDAVDepotLayout::logMessagePath(position, pageSize);
        path.lastComponent() = globalID + QLatin1Char('M');
        path.normalize();
        return url(path.toString());
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CDAV"), m_Database.settings());
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        m_Space = QStringLiteral("space%1").arg(++m_Folder);
        QVERIFY(m_Server.makeFolder(m_Space));
    }

    void thePositionComesFromTheDatabase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("position");
        QTest::newRow("number") << "4345" << qint64(4345);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("not a number") << "12x" << qint64(-1);
    }

    void thePositionComesFromTheDatabase()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, position);
        QVERIFY(setPosition(stored));
        CMessageCapture capture;
        QScopedPointer<CDAV> dav(newDAV());
        dav->init(nullptr, message(package("p", "x")), url("x"), QString(), QString(), 0, kJob, 5, m_DB);
        QCOMPARE(dav->getLogPosition(), position);
        if (position < 0)
            QVERIFY(capture.contains(QStringLiteral("failed to get LogPosition")));
    }

    void anUnknownPositionRefusesTheAppend()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("DELETE FROM kl2.tbl_space;")));
        CMessageCapture capture;
        QScopedPointer<CDAV> dav(newDAV());
        CRecorder recorder(dav.data());
        dav->init(nullptr, message(package("p", "x")), appendUrl(0, 2000, QString(30, 'A')), QString(), QString(), 0,
                  kJob, 5, m_DB);
        dav->setLogPageSize(2000);
        dav->putLog();
        QCOMPARE(recorder.m_Events, QStringList{"failed"});
        QVERIFY(capture.contains(QStringLiteral("Could not get Log-Position!")));
    }

    void anAppendLandsInThePageOfThePosition_data()
    {
        QTest::addColumn<quint64>("position");
        QTest::addColumn<QString>("file");
        QTest::newRow("4345") << quint64(4345) << "log/2L/345M";
        QTest::newRow("4000") << quint64(4000) << "log/2L/0M";
    }

    void anAppendLandsInThePageOfThePosition()
    {
        QFETCH(quint64, position);
        QFETCH(QString, file);
        QVERIFY(setPosition(QString::number(position)));
        const QString id = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        QScopedPointer<CDAV> dav(newDAV());
        CRecorder recorder(dav.data());
        dav->setLogPageSize(2000);
        dav->init(nullptr, message(package("p", "the package")), appendUrl(position, 2000, id), QString(), QString(),
                  0, kJob, 5, m_DB);
        dav->putLog();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_Events, QStringList{"finished"}, kWait);
        QCOMPARE(recorder.m_Ids, QList<quint64>{kJob});
        QCOMPARE(m_Server.readFile(m_Space + '/' + file), QByteArray("1.0,XX,") + id.toUtf8() + "M;the package");
    }

    void readsReportMessagesFreePositionsAndUnreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("message") << QByteArray("1.0,XX,ABCDEFM;package")
                                 << QStringList{"message 77 0M 33 ABCDEFM", "finished", "next"};
        QTest::newRow("free position") << QByteArray() << QStringList{"finished", "next"};
        QTest::newRow("unreadable") << QByteArray("garbage") << QStringList{"failed", "next", "message 77  33 "};
    }

    void readsReportMessagesFreePositionsAndUnreadableFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, events);
        if (!file.isEmpty())
            QVERIFY(m_Server.writeFile(m_Space + QStringLiteral("/log/0L/0M"), file));
        CMessageCapture capture;
        QScopedPointer<CDAV> dav(newDAV());
        CRecorder recorder(dav.data());
        dav->setLogPageSize(2000);
        // The poller hands no database and its space id as the transfer id.
        dav->init(nullptr, message(m_Local.filePath(QStringLiteral("in/0M"))), url(QStringLiteral("log/0L/0M")),
                  QString(), QString(), 0, kJob, 0, nullptr);
        dav->getLog();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_Events.size(), events.size(), kWait);
        QCOMPARE(recorder.m_Events, events);
    }

    void anAppendToASilentServerIsATimeOut()
    {
        QVERIFY(setPosition(QStringLiteral("0")));
        CFaultProxy proxy(m_Server.port());
        QVERIFY(proxy.start());
        CFaultProxy::CRule stall;
        stall.m_Stall = true;
        proxy.addRule(stall);
        CWebDAVImpl::setTimeoutForTests(100);
        CMessageCapture capture;
        CTransferUrl2 target = appendUrl(0, 2000, QString(32, 'T'));
        target.setPort(proxy.port());
        QScopedPointer<CDAV> dav(newDAV());
        CRecorder recorder(dav.data());
        dav->setLogPageSize(2000);
        dav->init(nullptr, message(package("t", "package")), target, QString(), QString(), 0, kJob, 5, m_DB);
        dav->putLog();
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.m_Events.isEmpty(), kWait);
        CWebDAVImpl::setTimeoutForTests(60000);
        QCOMPARE(recorder.m_Events, (QStringList{"timeout", "next"}));
    }

    void twoClientsAppendingAtOnceBothLandAndBothReadBoth()
    {
        QVERIFY(setPosition(QStringLiteral("0")));
        const QString idA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        const QString idB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
        QScopedPointer<CDAV> a(newDAV());
        QScopedPointer<CDAV> b(newDAV());
        CRecorder recordA(a.data());
        CRecorder recordB(b.data());
        a->setLogPageSize(2000);
        b->setLogPageSize(2000);
        a->init(nullptr, message(package("a", "package of A")), appendUrl(0, 2000, idA), QString(), QString(), 0, 1,
                5, m_DB);
        b->init(nullptr, message(package("b", "package of B")), appendUrl(0, 2000, idB), QString(), QString(), 0, 2,
                5, m_DB);
        a->putLog();
        b->putLog();
        QTRY_VERIFY_WITH_TIMEOUT(recordA.m_Events.size() == 1 && recordB.m_Events.size() == 1, kWait);
        QCOMPARE(recordA.m_Events, QStringList{"finished"});
        QCOMPARE(recordB.m_Events, QStringList{"finished"});

        for (const QString& client : {QStringLiteral("A"), QStringLiteral("B")}) {
            QStringList read;
            for (int position = 0; position < 3; ++position) {
                QScopedPointer<CDAV> reader(newDAV());
                CRecorder record(reader.data());
                const QString local = m_Local.filePath(QStringLiteral("%1/%2M").arg(client).arg(position));
                reader->init(nullptr, message(local),
                             url(CWebDAVDepotLayout::logMessagePath(quint64(position), 2000).toString()), QString(),
                             QString(), 0, 5, 0, nullptr);
                reader->getLog();
                QTRY_VERIFY_WITH_TIMEOUT(record.m_Events.contains(QStringLiteral("next")), kWait);
                if (position == 2) {
                    QCOMPARE(record.m_Events, (QStringList{"finished", "next"}));
                    continue;
                }
                QFile got(local);
                QVERIFY(got.open(QIODevice::ReadOnly));
                read << QString::fromLatin1(got.readAll());
            }
            QCOMPARE(QSet<QString>(read.begin(), read.end()),
                     (QSet<QString>{QStringLiteral("package of A"), QStringLiteral("package of B")}));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CDAV)
#include "tst_CDAV.moc"
