#include <QtTest>

#include "ReaderWriter/DownloadTransfer/CSpaceEntryBuffer.h"

namespace
{
enum TStep
{
    eInvite,
    eJoin,
    eKick,
    eRights
};

struct TEvent
{
    TStep step;
    QString name;
    QString regServer;
    unsigned int rights;
};
} // namespace

Q_DECLARE_METATYPE(QList<TEvent>)

class tst_CSpaceEntryBuffer : public QObject
{
    Q_OBJECT

private slots:
    void joinDecisions_data()
    {
        QTest::addColumn<QList<TEvent>>("events");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<unsigned int>("rights");
        QTest::addColumn<QByteArray>("globalUserID");
        const QString me = QStringLiteral("anna");
        const QString server = QStringLiteral("reg.example");
        QTest::newRow("nothing seen: the marker's rights") << QList<TEvent> {} << true << 5u << QByteArray();
        QTest::newRow("invite then kick") << QList<TEvent> {{eInvite, me, server, 7}, {eKick, me, server, 0}} << false
                                          << 7u << QByteArray();
        QTest::newRow("kick then invite") << QList<TEvent> {{eKick, me, server, 0}, {eInvite, me, server, 9}} << true
                                          << 9u << QByteArray();
        QTest::newRow("joined and rights") << QList<TEvent> {{eJoin, me, server, 0}, {eRights, me, QString(), 2047}}
                                           << true << 2047u << QByteArray("GU-anna");
        QTest::newRow("letter case of the name") << QList<TEvent> {{eKick, QStringLiteral("ANNA"), server, 0}} << false
                                                 << 5u << QByteArray();
        QTest::newRow("other users") << QList<TEvent> {{eKick, QStringLiteral("annabel"), server, 0},
                                                       {eInvite, QStringLiteral("bob"), server, 3}}
                                     << true << 5u << QByteArray();
        // The same user name on another registration server is another account.
        QTest::newRow("other registration server")
            << QList<TEvent> {{eKick, me, QStringLiteral("reg.other"), 0}, {eRights, me, QStringLiteral("reg.other"), 1}}
            << true << 5u << QByteArray();
    }

    void joinDecisions()
    {
        QFETCH(QList<TEvent>, events);
        QFETCH(bool, allowed);
        QFETCH(unsigned int, rights);
        QFETCH(QByteArray, globalUserID);
        CSpaceEntryBuffer buffer("MARKER-1", QStringLiteral("anna"), QStringLiteral("reg.example"));
        for (const TEvent& event : events) {
            switch (event.step) {
            case eInvite:
                buffer.onUserInvited(event.name, event.regServer, event.rights);
                break;
            case eJoin:
                buffer.onUserJoined(event.name, event.regServer, "GU-" + event.name.toLatin1());
                break;
            case eKick:
                buffer.onUserKicked(event.name, event.regServer);
                break;
            case eRights:
                buffer.onUserRightsChanged(event.name, event.regServer, event.rights);
                break;
            }
        }
        unsigned int markerRights = 5;
        bool isAllowed = false;
        QByteArray data;
        QVERIFY(!buffer.checkMarker("MARKER-2", markerRights, isAllowed, data));
        markerRights = 5;
        QVERIFY(buffer.checkMarker("MARKER-1", markerRights, isAllowed, data));
        QCOMPARE(isAllowed, allowed);
        QCOMPARE(markerRights, rights);
        QCOMPARE(data, globalUserID);
    }

    void theFirstDecisionStays()
    {
        bool joined = true;
        QVERIFY(!CSpaceEntryBuffer::getDecision(77, joined));
        CSpaceEntryBuffer::recordDecision(77, false);
        CSpaceEntryBuffer::recordDecision(77, true);
        QVERIFY(CSpaceEntryBuffer::getDecision(77, joined));
        QVERIFY(!joined);
    }
};

QTEST_GUILESS_MAIN(tst_CSpaceEntryBuffer)
#include "tst_CSpaceEntryBuffer.moc"
