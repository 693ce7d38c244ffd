#include <QtTest>

#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBPreparedStatement.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBSecretMask.h"
#include "dbapi/raiseDBExceptions.h"

class tst_CDBPreparedStatement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void placeholderScan()
    {
        CDBConnection connection(QStringLiteral("scan"), QString());
        CDBPreparedStatement statement;
        QVERIFY(statement.prepare(connection.getDriver(),
                                  QStringLiteral("ID IN ( :fID ) AND Flags & :fFlags_1 = 0 AND x = ':no' AND y::z "
                                                 "AND ( :w) AND e = ':")));
        const auto& occurrences = statement.getPlaceholders();
        QCOMPARE(occurrences.size(), 3);
        QCOMPARE(occurrences.at(0), qMakePair(QStringLiteral(":fID"), 8));
        QCOMPARE(occurrences.at(1), qMakePair(QStringLiteral(":fFlags_1"), 27));
        QCOMPARE(occurrences.at(2).first, QStringLiteral(":w"));
    }

    void listsExpandToOnePlaceholderPerElement()
    {
        CDBConnection connection(QStringLiteral("expand"), QString());
        CDBPreparedStatement statement;
        statement.prepare(connection.getDriver(), QStringLiteral("ID IN ( :fID ) AND Flags & :fFlags_1 = 0 "));
        QVERIFY(statement.bindValue(QStringLiteral(":fID"), QVariantList{7u, 9u}));
        QVERIFY(statement.bindValue(QStringLiteral(":fFlags_1"), 4u));
        QCOMPARE(statement.executedQuery(), QStringLiteral("ID IN ( :fID__0 , :fID__1 ) AND Flags & :fFlags_1 = 0 "));
        CMessageCapture capture;
        QVERIFY(!statement.bindValue(QStringLiteral(":fID"), QVariantList{QStringLiteral("a"), 1}));
        QVERIFY(capture.contains(QStringLiteral("Attempted to bind value list of different value types")));
        QVERIFY(statement.executedQuery().contains(QStringLiteral(":fID__1"))); // the old values stay
    }

    // Values are data, never SQL: quotes, backslashes, colons and non-ASCII
    // text in a list select exactly the rows that hold them.
    void listValuesStayData()
    {
        const QStringList values = {QStringLiteral("it's"), QStringLiteral("back\\slash"), QStringLiteral(":abc"),
                                    QStringLiteral("a::b"), QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9")};
        CDBConnection connection(QStringLiteral("data"), QString());
        for (const QString& value : values) {
            CDBScopedQuery insert(connection);
            QVERIFY(insert.query().prepare(QStringLiteral("INSERT INTO tbl_apiconfig (ConfigFile) VALUES (?)")));
            insert.query().addBindValue(value);
            QVERIFY(connection.executeQuery(insert.query()));
        }
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_apiconfig (ConfigFile) VALUES ('other')")));
        CDBPreparedStatement statement;
        statement.prepare(connection.getDriver(),
                          QStringLiteral("SELECT ConfigFile FROM tbl_apiconfig WHERE ConfigFile IN ( :apicConfigFile )"));
        QVariantList list;
        for (const QString& value : values)
            list << value;
        statement.bindValue(QStringLiteral(":apicConfigFile"), list);
        CDBScopedQuery select(connection);
        QVERIFY(select.query().prepare(statement.executedQuery()));
        statement.bindTo(select.query());
        QVERIFY(connection.executeQuery(select.query()));
        QStringList found;
        while (select.query().next())
            found << select.query().value(0).toString();
        found.sort();
        QStringList expected = values;
        expected.sort();
        QCOMPARE(found, expected);
    }

    void emptyListsNeedNoStatementAndStayValid()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_history (ID, SpaceID, Type) VALUES (1,1,1),(2,1,2);"
                                                 "INSERT INTO kl2.tbl_eventout (ID, SpaceID) VALUES (1,1),(2,1),(3,1)")));
        CDBAPI api(QStringLiteral("lists"), QString());
        QVERIFY(api.deleteEventsOut({}));
        // Three IDs of which one is gone: the two are deleted, the answer is false.
        QVERIFY(!api.deleteEventsOut({1u, 2u, 9u}));
        QString rest;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT ID FROM kl2.tbl_eventout"), &rest));
        QCOMPARE(rest.trimmed(), QStringLiteral("3"));

        // IN over an empty list matches nothing, NOT IN every row.
        CDBPreparedStatement* in = api.getPreparedDeleteHistoryInQuery();
        in->bindValue(QStringLiteral(":hID"), QVariantList());
        QVERIFY(in->hasEmptyList());
        CDBScopedQuery inQuery(api.getConnection());
        QVERIFY(inQuery.query().prepare(in->executedQuery()));
        in->bindTo(inQuery.query());
        QVERIFY(api.executeQuery(&inQuery.query()));
        QCOMPARE(inQuery.query().numRowsAffected(), 0);
        CDBPreparedStatement* notIn = api.getPreparedDeleteHistoryNotInQuery();
        notIn->bindValue(QStringLiteral(":hID"), QVariantList());
        CDBScopedQuery notInQuery(api.getConnection());
        QVERIFY(notInQuery.query().prepare(notIn->executedQuery()));
        notIn->bindTo(notInQuery.query());
        QVERIFY(api.executeQuery(&notInQuery.query()));
        QCOMPARE(notInQuery.query().numRowsAffected(), 2);
    }

    void secretPlaceholders_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("secret");
        QTest::newRow("space key") << ":sSpaceKey" << true;
        QTest::newRow("space password again") << ":sSpacePassword_1" << true;
        QTest::newRow("depot user") << ":sDepotUserName" << true;
        QTest::newRow("depot password element") << ":sDepotPassword__3" << true;
        QTest::newRow("key data") << ":kData" << true;
        QTest::newRow("key device name") << ":kDeviceName" << false;
        QTest::newRow("space name") << ":sSpaceName" << false;
        QTest::newRow("file name") << ":fName_1" << false;
    }

    void secretPlaceholders()
    {
        QFETCH(QString, placeholder);
        QFETCH(bool, secret);
        QCOMPARE(CDBSecretMask::isSecretPlaceholder(placeholder), secret);
        const QString text = CDBSecretMask::boundValuesText({{placeholder, QStringLiteral("v4lue")}});
        QCOMPARE(text.contains(QStringLiteral("v4lue")), !secret);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBPreparedStatement)
#include "tst_CDBPreparedStatement.moc"
