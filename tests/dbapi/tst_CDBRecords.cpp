#include <QtTest>

#include "dbapi/CDBApiFileEntryInfo.h"
#include "dbapi/CDBApiVersionEntry.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBEventOutEntry.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBHistoryEntry.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/CInvitationEntry.h"
#include "dbapi/raiseDBExceptions.h"
#include "misc/dateTimeFromMSecs.h"

class tst_CDBRecords : public QObject
{
    Q_OBJECT

private slots:
    void newRecordsHoldTypedNullValues()
    {
        const CDBVersionEntry version;
        QVERIFY(version.m_ID.isNull());
        QCOMPARE(version.m_ID.type(), QVariant::UInt);
        QCOMPARE(version.m_ArchiveTime.type(), QVariant::DateTime);
        QVERIFY(!version.m_ArchiveSize.isNull());
        QCOMPARE(version.m_ArchiveSize.toLongLong(), -1);
        const CDBFileEntryInfo file;
        for (const QVariant* zero : {&file.m_FSID, &file.m_NameConfirmed, &file.m_Permissions}) {
            QCOMPARE(zero->type(), QVariant::Int);
            QCOMPARE(zero->toInt(), 0);
        }
        QVERIFY(file.m_GlobalID.isNull());
        QCOMPARE(file.m_GlobalID.type(), QVariant::ByteArray);
        const CInvitationEntry invitation;
        QVERIFY(invitation.m_Type.isNull());
        QCOMPARE(invitation.m_Type.userType(), QMetaType::type("EInvitationType"));
        const CDBSpaceEntry space;
        QCOMPARE(space.m_Priority.type(), QVariant::Int);
        QCOMPARE(space.m_SpaceKey.type(), QVariant::ByteArray);
    }

    void copiesRebuildValuesInTheirColumnsType()
    {
        CDBEventInEntry event;
        event.m_EventStatus = QStringLiteral("3");
        event.m_Event = QStringLiteral("bytes");
        const CDBEventInEntry copy(event);
        QCOMPARE(copy.m_EventStatus.type(), QVariant::UInt);
        QCOMPARE(copy.m_EventStatus.toUInt(), 3u);
        QCOMPARE(copy.m_Event.type(), QVariant::ByteArray);
        CDBVersionEntry version;
        version.m_Fingerprint = QStringLiteral("abc");
        std::unique_ptr<CDBEntry> clone(version.clone());
        auto* cloned = dynamic_cast<CDBVersionEntry*>(clone.get());
        QVERIFY(cloned);
        QCOMPARE(cloned->m_Fingerprint.type(), QVariant::ByteArray);
        QCOMPARE(cloned->m_Fingerprint.toByteArray(), QByteArray("abc"));
        CDBFileEntryInfo file;
        const CDBFileEntryInfo fileCopy(file);
        QCOMPARE(fileCopy.m_FSID.type(), QVariant::ULongLong);
        std::unique_ptr<CDBEntry> created(CDBUserEntry().create());
        QVERIFY(dynamic_cast<CDBUserEntry*>(created.get()));
        CDBApiVersionEntry api;
        api.m_DisplayParentVersionNos << QStringLiteral("4");
        std::unique_ptr<CDBVersionEntry> apiClone(api.clone());
        QCOMPARE(dynamic_cast<CDBApiVersionEntry*>(apiClone.get())->m_DisplayParentVersionNos.first().type(),
                 QVariant::Int);
    }

    void historyCopiesOwnTheirMetaEntries()
    {
        auto* item = new CDBHistoryEntry();
        item->m_MetaEntries << new CDBHistoryMetaEntry(QStringLiteral("a"), QStringLiteral("1"))
                            << new CDBHistoryMetaEntry(QStringLiteral("b"), QStringLiteral("2"));
        std::unique_ptr<CDBEntry> clone(item->clone());
        delete item;
        auto* copy = dynamic_cast<CDBHistoryEntry*>(clone.get());
        QCOMPARE(copy->m_MetaEntries.size(), 2);
        QCOMPARE(copy->m_MetaEntries.at(1)->m_Value, QStringLiteral("2"));
        QCOMPARE(CDBHistoryEntry().toString(), QStringLiteral("CDBEntry"));
    }

    void versionText_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("names");
        QTest::newRow("none") << 0u << QString();
        QTest::newRow("deleted") << 2u << QStringLiteral("Deleted");
        QTest::newRow("deleted archived") << 10u << QStringLiteral("DeletedArchived");
        QTest::newRow("archived corrupted") << 24u << QStringLiteral("ArchivedCorrupted");
        QTest::newRow("compressed") << 4u << QStringLiteral("Compressed");
    }

    void versionText()
    {
        QFETCH(quint32, flags);
        QFETCH(QString, names);
        CDBVersionEntry version;
        version.m_ID = 7u;
        version.m_FileID = 3u;
        version.m_GlobalID = QByteArray("G1\0tail", 7);
        version.m_Flags = flags;
        version.m_Size = qlonglong(12);
        version.m_VersionNo = -2;
        version.m_Created = 1250.0;
        version.m_Fingerprint = QByteArray("\xAB\x01", 2);
        const QString text = version.toString();
        QVERIFY2(text.startsWith(QStringLiteral("Version: ID=7 GlobalID=G1 File=3 Flags=") + names +
                                 QStringLiteral(" Size=12 Number=-2 Created=")),
                 qPrintable(text));
        QVERIFY(text.contains(dateTimeFromMSecs(1250.0).toString(Qt::TextDate)));
        QVERIFY(text.endsWith(QStringLiteral(" Hash=ab01")));
    }

    void storedTimesBecomeUtcDateTimes()
    {
        QCOMPARE(dateTimeFromMSecs(1500.0), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 500), Qt::UTC));
        QCOMPARE(dateTimeFromMSecs(1234567890250.0).toMSecsSinceEpoch(), Q_INT64_C(1234567890250));
    }

    void exceptionsDescribeThemselves()
    {
        try {
            raiseCDBAPIExceptionNoOrMultipleEntries("insertTransferOut", __FILE__, __LINE__, "[x]\nQuery: q", 20, 203,
                                                    nullptr);
            QFAIL("no exception");
        } catch (CException* exception) {
            const QString text = QString::fromLatin1(exception->what());
            QVERIFY(text.startsWith(QStringLiteral("CDBAPIException:\tHigh level database API error")));
            QVERIFY(text.contains(QStringLiteral("subException: No or multiple entries found.")));
            QVERIFY(dynamic_cast<Exceptions::CDBAPIException*>(exception));
            delete exception;
        }
        Exceptions::CDataBaseStatementError cause("origin", __FILE__, __LINE__, "cause text", CCallStack());
        try {
            raiseCDataBaseError("deleteSpace", __FILE__, __LINE__, "details", -1, -1, &cause);
            QFAIL("no exception");
        } catch (CException* exception) {
            const QString text = QString::fromLatin1(exception->what());
            QVERIFY(text.startsWith(QStringLiteral("CDataBaseError:\tGeneral or unknown database error")));
            QVERIFY(!text.contains(QStringLiteral("PrimaryErrorCode")));
            QVERIFY(exception->getCause() && exception->getCause() != &cause);
            std::unique_ptr<CException> copy(exception->clone());
            delete exception;
            QVERIFY(QString::fromLatin1(copy->what()).contains(QStringLiteral("cause text")));
        }
        try {
            raiseCDBDuplicateEntryFound("checkLastErrorMySQL", __FILE__, __LINE__, "d", 206, 1062, nullptr);
        } catch (Exceptions::CDataBaseStatementError* exception) {
            QCOMPARE(exception->getPrimaryErrorCode(), 206);
            delete exception;
        }
    }
};

QTEST_GUILESS_MAIN(tst_CDBRecords)
#include "tst_CDBRecords.moc"
