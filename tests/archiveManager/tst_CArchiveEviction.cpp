#include <QtTest>

#include "archiveManager/CArchiveEviction.h"

namespace
{
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// "id:minute:size" for each row; a minute of -1 stands for no archive time.
QList<CArchiveEviction::TRow> rows(const QString& spec)
{
    QList<CArchiveEviction::TRow> list;
    for (const QString& item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        CArchiveEviction::TRow row;
        row.versionID = parts.at(0).toUInt();
        const int minute = parts.at(1).toInt();
        if (minute >= 0)
            row.archiveTime = kStart.addSecs(60 * minute);
        row.archiveSize = parts.at(2).toLongLong();
        list.append(row);
    }
    return list;
}
} // namespace

// The selection gives up whole groups of equal archive time, oldest first,
// until the freed size reaches the excess.
class tst_CArchiveEviction : public QObject
{
    Q_OBJECT

private slots:
    void select_data()
    {
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<qint64>("excess");
        QTest::addColumn<QList<quint32>>("evicted");

        const QString three = QStringLiteral("1:1:100 2:1:50 3:2:200 4:3:100");
        QTest::newRow("small excess takes the whole oldest group") << three << qint64(1) << QList<quint32>{1, 2};
        QTest::newRow("excess met exactly by the oldest group") << three << qint64(150) << QList<quint32>{1, 2};
        QTest::newRow("one byte more takes the next group") << three << qint64(151) << QList<quint32>{1, 2, 3};
        QTest::newRow("excess above everything takes all") << three << qint64(10000) << QList<quint32>{1, 2, 3, 4};
        QTest::newRow("no excess takes nothing") << three << qint64(0) << QList<quint32>{};
        QTest::newRow("order of the rows does not matter")
            << QStringLiteral("4:3:100 3:2:200 2:1:50 1:1:100") << qint64(151) << QList<quint32>{2, 1, 3};
        QTest::newRow("no size or no time never goes")
            << QStringLiteral("1:-1:500 2:0:0 3:5:10") << qint64(10000) << QList<quint32>{3};
    }

    void select()
    {
        QFETCH(QString, candidates);
        QFETCH(qint64, excess);
        QFETCH(QList<quint32>, evicted);
        QList<quint32> ids;
        for (const CArchiveEviction::TRow& row : CArchiveEviction::select(rows(candidates), excess))
            ids.append(row.versionID);
        QCOMPARE(ids, evicted);
    }
};

QTEST_GUILESS_MAIN(tst_CArchiveEviction)
#include "tst_CArchiveEviction.moc"
