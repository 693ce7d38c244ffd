#include <QtTest>

#include "dbapi/CDBStatement.h"
#include "threading/exceptions/CException.h"

class tst_CDBStatement : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("select every clause")
            << CDBStatement::select("t", "c", "w", "g", "h", "o", true, true)
            << "SELECT DISTINCT c FROM t WHERE w GROUP BY g HAVING h ORDER BY o FOR UPDATE";
        QTest::newRow("select plain") << CDBStatement::select("tbl_user", "ID", "x = 1")
                                      << "SELECT ID FROM tbl_user WHERE x = 1";
        QTest::newRow("empty char piece joins") << CDBStatement::select("t", "", "") << "SELECT  FROM t WHERE ";
        QTest::newRow("empty QString piece is left out")
            << CDBStatement::select(QStringLiteral("t"), QStringLiteral("c"), QString(), QString(), QString(), QString())
            << "SELECT c FROM t";
        QTest::newRow("subselect") << CDBStatement::subSelect("t", "c", "w", "g", "h") << "(SELECT c FROM t WHERE w GROUP BY g HAVING h)";
        QTest::newRow("update") << CDBStatement::update("tbl_history", "Flags = Flags | :hFlags", "ID IN (:hID)")
                                << "UPDATE tbl_history SET Flags = Flags | :hFlags WHERE ID IN (:hID)";
        QTest::newRow("update without condition") << CDBStatement::update(QStringLiteral("t"), QStringLiteral("a = 1"), QString())
                                                  << "UPDATE t SET a = 1";
        QTest::newRow("delete") << CDBStatement::deleteFrom("tbl_historymeta", "HistoryID NOT IN (:hmID)")
                                << "DELETE FROM tbl_historymeta WHERE HistoryID NOT IN (:hmID)";
        QTest::newRow("insert") << CDBStatement::insertInto("t", "a,b", ":a,:b") << "INSERT INTO t (a,b) VALUES (:a,:b)";
        QTest::newRow("union of two") << CDBStatement::unionSelect(QStringLiteral("S1"), QStringLiteral("S2"))
                                      << "(S1) UNION (S2)";
        QTest::newRow("union of four ordered")
            << CDBStatement::unionSelect(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                         QStringLiteral("D"), "x", true)
            << "(A) UNION (B) UNION (C) UNION (D) ORDER BY x FOR UPDATE";
    }

    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void missingRequiredPiecesAreAsserted_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("condition");
        QTest::newRow("null table") << 0 << "tbl";
        QTest::newRow("empty QString tables") << 1 << "((!tbls.isNull()) && (!tbls.isEmpty()))";
        QTest::newRow("empty union part") << 2 << "((!selectStmt2.isNull()) && (!selectStmt2.isEmpty()))";
        QTest::newRow("null changes") << 3 << "changes";
    }

    void missingRequiredPiecesAreAsserted()
    {
        QFETCH(int, which);
        QFETCH(QString, condition);
        try {
            switch (which) {
            case 0:
                CDBStatement::deleteFrom(nullptr, "w");
                break;
            case 1:
                CDBStatement::select(QString(), QStringLiteral("c"));
                break;
            case 2:
                CDBStatement::unionSelect(QStringLiteral("a"), QString());
                break;
            default:
                CDBStatement::update("t", static_cast<const char*>(nullptr));
            }
            QFAIL("no assertion");
        } catch (CException* exception) {
            const QString details = QString::fromLatin1(exception->getDetails());
            delete exception;
            QVERIFY2(details.startsWith(QStringLiteral("ASSERT: \"") + condition + QLatin1Char('"')), qPrintable(details));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CDBStatement)
#include "tst_CDBStatement.moc"
