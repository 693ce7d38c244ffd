#include <QtTest>

#include <pthread.h>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CHistoryItem.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBHistoryAPI.h"
#include "history/CHistoryFactory.h"
#include "threading/exceptions/CException.h"

namespace
{
const int s_Raw = CHistoryItem::s_RawRole;
const QString s_FileName = QStringLiteral("a_%\\'\u00e9\U0001F600.txt");

// Space 1: anna's device DEV made version V2, bert's DEV2 the current V1 of
// stored.txt; "folder" is a folder.
const char* const s_Rows =
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 1, 'anna'), (2, 1, 'bert'), (3, 2, 'anna');"
    "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'DEV'), (1, 2, 'DEV2'), (2, 3, 'DEV');"
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID, GlobalID) VALUES "
    "(1, 1, '/docs/', 'stored.txt', 0, 11, 'F1'), (2, 1, '/docs/', 'folder', 1, NULL, 'FD');"
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, CreatorID, VersionNo) VALUES "
    "(11, 1, 1, 'V1', 'DEV2', 1), (12, 1, 1, 'V2', 'DEV', 2)";

// An event of the class with the fields the history reads.
AEvent* makeEvent(int code, const QString& variant, bool withInfo)
{
    AEvent* event = nullptr;
    if (code == 61)
        event = new CEventSpaceDeleteSpace();
    else if (code == 68)
        event = new CEventBlobError();
    else if (code == 71)
        event = new CEventSkippedError();
    else
        event = dynamic_cast<AEvent*>(ASerializeFactory::createClassInstance(static_cast<quint8>(code)));
    event->setSpaceID(1);
    event->setCreatorDeviceId(QStringLiteral("DEV"));
    event->setEventTimeStamp(QDateTime(QDate(2010, 1, 1), QTime(12, 0, 0, code), Qt::UTC));
    if (withInfo) {
        auto* info = new CEventFileInfo();
        info->setFileName(code >= 8 && code <= 12 ? QStringLiteral("folder") : s_FileName);
        info->setFilePath(QStringLiteral("/docs/"));
        event->setFileInfo(info);
    }
    if (auto* file = dynamic_cast<CEventsFile*>(event)) {
        const bool folder = code >= 8 && code <= 12;
        const bool version = code == 20 || code == 21 || code == 24 || code == 25;
        file->setFileId(folder ? QStringLiteral("FD") : version ? QStringLiteral("V2") : QStringLiteral("F1"));
    }
    if (auto* user = dynamic_cast<CEventsUser*>(event))
        user->setUserName(QStringLiteral("carl"));
    if (auto* e = dynamic_cast<CEventFileRenamed*>(event))
        e->setNewFileName(QStringLiteral("b.txt"));
    if (auto* e = dynamic_cast<CEventFolderRenamed*>(event))
        e->setNewFileName(QStringLiteral("f2"));
    if (auto* e = dynamic_cast<CEventFileUndeleted*>(event)) {
        e->setNewPath(QStringLiteral("/new/"));
        e->setNewName(variant);
    }
    if (auto* e = dynamic_cast<CEventFileMoved*>(event))
        e->setNewPath(QStringLiteral("/new/"));
    if (auto* e = dynamic_cast<CEventFileMovedAndRenamed*>(event))
        e->setNewName(QStringLiteral("c"));
    if (auto* e = dynamic_cast<CEventFolderMoved*>(event))
        e->setNewPath(QStringLiteral("/new/"));
    if (auto* e = dynamic_cast<CEventFolderMovedAndRenamed*>(event))
        e->setNewName(QStringLiteral("g"));
    if (auto* e = dynamic_cast<CEventUserInvite*>(event)) {
        e->setToInviteUserName(variant);
        e->setToInviteEMail(QStringLiteral("c@x"));
    }
    if (auto* e = dynamic_cast<CEventUserKicked*>(event))
        e->setToKickUserName(QStringLiteral("dora"));
    if (auto* e = dynamic_cast<CEventVersionNewMeta*>(event)) {
        e->setName(variant);
        e->setValue(QStringLiteral("nice"));
    }
    if (auto* e = dynamic_cast<CEventVersionConflictIgnored*>(event))
        e->setFileGlobalID(QStringLiteral("F1"));
    if (auto* e = dynamic_cast<CEventDownloadFinished*>(event))
        e->setVersionId(code == 59 ? QStringLiteral("V1") : QStringLiteral("V2"));
    if (auto* e = dynamic_cast<CEventSpaceDeleteSpace*>(event)) {
        e->setMessage(QStringLiteral("Space gone"));
        e->setUserName(QStringLiteral("eve"));
    }
    if (auto* e = dynamic_cast<CEventBlobError*>(event)) {
        e->setBlobGlobalID(variant);
        e->setVersionLocalID(12);
    }
    if (auto* e = dynamic_cast<CEventsError*>(event))
        e->setErrorText(code == 68 ? QStringLiteral("broken") : QStringLiteral("disk full"));
    return event;
}

CEventSpaceErrorSpace* spaceError(quint32 spaceID, const QString& area, const QString& code, const QString& state,
                                  int millisecond)
{
    auto* event = new CEventSpaceErrorSpace();
    event->setSpaceID(spaceID);
    event->setCreatorDeviceId(QStringLiteral("DEV"));
    event->setEventTimeStamp(QDateTime(QDate(2011, 1, 1), QTime(0, 0, 0, millisecond), Qt::UTC));
    event->setMessage(QStringLiteral("no room"));
    event->setErrorArea(area);
    event->setErrorCode(code);
    event->setErrorParameter(state);
    return event;
}

QStringList pairsOf(const CHistoryItem& item)
{
    QStringList pairs;
    for (const CHistoryMetaItem& pair : item.getMetaItems())
        pairs.append(pair.getName() + QLatin1Char('=') + pair.getValue());
    return pairs;
}

// Counts the stores it hands out, so that a test sees whether one was made.
class CCountingFactory : public CHistoryFactory
{
public:
    int m_Requests = 0;

protected:
    CDBHistoryAPI* getDatabase() override
    {
        ++m_Requests;
        return CHistoryFactory::getDatabase();
    }
};
// Its store fails: by an exception of the system, or by the cancellation of
// the thread that asks.
class CFailingFactory : public CHistoryFactory
{
public:
    bool m_Cancel = false;

protected:
    CDBHistoryAPI* getDatabase() override
    {
        if (m_Cancel) {
            pthread_cancel(pthread_self());
            pthread_testcancel();
        }
        KL_THROW(CException, "no database");
    }
};

void* storeCancelled(void* ended)
{
    CFailingFactory factory;
    factory.m_Cancel = true;
    factory.addActiveSpace(1);
    AEvent* event = makeEvent(2, QString(), true);
    CHistoryItem item;
    factory.eventToDatabase(event, item);
    // Not reached: the cancellation ends the thread.
    *static_cast<bool*>(ended) = false;
    return nullptr;
}
} // namespace

// History items made from events.
class tst_CHistoryFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        for (quint32 space : {1u, 2u}) {
            CExternalSpaceController::TSpaceData data;
            data.spaceName = QStringLiteral("Sp\u00e4ce %1").arg(space);
            CExternalSpaceController::instance()->setSpace(space, data);
        }
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        CDBConnection connection(QStringLiteral("fixture"), QString());
        QVERIFY(runStatements(connection, QString::fromUtf8(s_Rows)));
    }

    void itemsByEventKind_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("withInfo");
        QTest::addColumn<int>("result");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<quint32>("fileID");
        QTest::addColumn<quint32>("versionID");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("userName");
        const QString x = s_FileName;
        const QStringList none;
        QTest::newRow("2 file deleted") << 2 << "" << true << 1 << 45u << 8u << x + " deleted." << none << 1u << 11u
                                        << "DEV" << "anna";
        QTest::newRow("2 without file information")
            << 2 << "" << false << 1 << 45u << 8u << "%2 deleted." << none << 1u << 11u << "DEV" << "anna";
        QTest::newRow("4 file renamed") << 4 << "" << true << 1 << 49u << 8u << x + " renamed to b.txt."
                                        << QStringList{"newName=b.txt"} << 1u << 11u << "DEV" << "anna";
        QTest::newRow("5 undeleted without a new name")
            << 5 << "" << true << 1 << 50u << 8u << x + " undeleted to /new/."
            << QStringList{"newPath=/new/", "newName=stored.txt"} << 1u << 11u << "DEV" << "anna";
        QTest::newRow("5 undeleted with a new name")
            << 5 << "n" << true << 1 << 50u << 8u << x + " undeleted to /new/n." << QStringList{"newPath=/new/", "newName=n"}
            << 1u << 11u << "DEV" << "anna";
        QTest::newRow("6 file moved") << 6 << "" << true << 1 << 48u << 8u << x + " moved to /new/."
                                      << QStringList{"newPath=/new/"} << 1u << 11u << "DEV" << "anna";
        QTest::newRow("7 file moved and renamed")
            << 7 << "" << true << 1 << 47u << 8u << x + " moved to /new/ and renamed to c."
            << QStringList{"newName=c", "newPath=/new/"} << 1u << 11u << "DEV" << "anna";
        QTest::newRow("8 folder created") << 8 << "" << true << 1 << 71u << 8u << "folder created."
                                          << QStringList{"newName=/docs/folder"} << 2u << 0u << "DEV" << "anna";
        QTest::newRow("9 folder deleted") << 9 << "" << true << 1 << 72u << 8u << "folder deleted." << none << 2u
                                          << 0u << "DEV" << "anna";
        QTest::newRow("10 folder renamed") << 10 << "" << true << 1 << 75u << 8u << "folder renamed to f2."
                                           << QStringList{"newName=f2"} << 2u << 0u << "DEV" << "anna";
        QTest::newRow("11 folder moved") << 11 << "" << true << 1 << 74u << 8u << "folder moved to /new/."
                                         << QStringList{"newPath=/new/"} << 2u << 0u << "DEV" << "anna";
        QTest::newRow("12 folder moved and renamed")
            << 12 << "" << true << 1 << 73u << 8u << "folder moved to /new/ and renamed to g."
            << QStringList{"newName=g", "newPath=/new/"} << 2u << 0u << "DEV" << "anna";
        QTest::newRow("13 joined") << 13 << "" << false << 1 << 97u << 8u << "carl joined." << none << 0u << 0u
                                   << "DEV" << "anna";
        QTest::newRow("14 invited by e-mail") << 14 << "" << false << 1 << 100u << 8u << "c@x invited." << none << 0u
                                              << 0u << "DEV" << "anna";
        QTest::newRow("14 invited by name") << 14 << "dan" << false << 1 << 100u << 8u << "dan invited." << none
                                            << 0u << 0u << "DEV" << "anna";
        QTest::newRow("15 leaves") << 15 << "" << false << 1 << 99u << 8u << "carl leaves." << none << 0u << 0u
                                   << "DEV" << "anna";
        QTest::newRow("17 kicked") << 17 << "" << false << 1 << 98u << 8u << "dora kicked." << none << 0u << 0u
                                   << "DEV" << "anna";
        QTest::newRow("18 rights") << 18 << "" << false << 1 << 96u << 8u << "carl : Rights changed." << none << 0u
                                   << 0u << "DEV" << "anna";
        QTest::newRow("19 data") << 19 << "" << false << 1 << 95u << 8u << "carl : Data changed." << none << 0u << 0u
                                 << "DEV" << "anna";
        QTest::newRow("20 version created, no text") << 20 << "" << true << 1 << 43u << 0u << "" << none << 1u << 12u
                                                     << "DEV" << "anna";
        QTest::newRow("21 version deleted") << 21 << "" << true << 1 << 42u << 8u << x + " : Version deleted." << none
                                            << 1u << 12u << "DEV" << "anna";
        QTest::newRow("22 deleted finally") << 22 << "" << true << 1 << 51u << 8u << x + " deleted finally." << none
                                            << 0u << 0u << "DEV" << "anna";
        QTest::newRow("23 first file, no text") << 23 << "" << true << 1 << 44u << 0u << "" << none << 1u << 11u
                                                << "DEV" << "anna";
        QTest::newRow("24 comment") << 24 << "Comment" << false << 1 << 41u << 8u << "stored.txt\nNew Comment:\nnice"
                                    << none << 1u << 12u << "DEV" << "anna";
        QTest::newRow("24 other meta") << 24 << "comment" << false << 1 << 41u << 8u
                                       << "stored.txt : Version Meta created." << none << 1u << 12u << "DEV" << "anna";
        QTest::newRow("25 resolving conflict") << 25 << "" << false << 1 << 52u << 8u
                                               << "stored.txt : New version created resolving conflict." << none << 1u
                                               << 12u << "DEV" << "anna";
        QTest::newRow("26 conflict ignored") << 26 << "" << false << 1 << 53u << 8u
                                             << "stored.txt : Version conflict ignored." << none << 1u << 11u << "DEV"
                                             << "anna";
        QTest::newRow("59 download names the version's creator")
            << 59 << "" << false << 1 << 0u << 8u << "stored.txt" << none << 1u << 11u << "DEV2" << "bert";
        QTest::newRow("60 upload") << 60 << "" << false << 1 << 1u << 8u << "stored.txt" << none << 1u << 12u << "DEV"
                                   << "anna";
        QTest::newRow("61 space deleted") << 61 << "" << false << 1 << 55u << 8u << "Space gone" << none << 0u << 0u
                                          << "-" << "eve";
        QTest::newRow("68 blob error by global id") << 68 << "V2" << true << 1 << 56u << 8u
                                                    << "File Error: " + x + " broken" << none << 1u << 12u << "-"
                                                    << "-";
        QTest::newRow("68 blob error by local id") << 68 << "" << true << 1 << 56u << 8u
                                                   << "File Error: " + x + " broken" << none << 0u << 12u << "-" << "-";
        QTest::newRow("69 recovered") << 69 << "" << true << 1 << 69u << 8u << x + " recovered to /docs/" + x + "."
                                      << QStringList{"newPath=/docs/", "newName=" + x} << 0u << 0u << "DEV" << "anna";
        QTest::newRow("71 skipped") << 71 << "" << false << 1 << 57u << 8u << "Synchronization Error: disk full"
                                    << none << 0u << 0u << "DEV" << "anna";
        for (int code : {1, 3, 16, 72})
            QTest::newRow(qPrintable(QStringLiteral("%1 not recorded").arg(code)))
                << code << "" << false << -1 << 0u << 8u << "" << none << 0u << 0u << "DEV" << "";
    }
    void itemsByEventKind()
    {
        QFETCH(int, code);
        QFETCH(QString, variant);
        QFETCH(bool, withInfo);
        QFETCH(int, result);
        QFETCH(quint32, type);
        QFETCH(quint32, flags);
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QFETCH(quint32, fileID);
        QFETCH(quint32, versionID);
        QFETCH(QString, creator);
        QFETCH(QString, userName);
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        AEvent* event = makeEvent(code, variant, withInfo);
        CHistoryItem item;
        QCOMPARE(factory.eventToDatabase(event, item), result);
        ASerializeFactory::disposeObject(event);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")),
                 QString::number(result == 1 ? 1 : 0));
        if (result != 1)
            return;
        QCOMPARE(item.data(CHistoryItem::eType, s_Raw).toUInt(), type);
        QCOMPARE(item.data(CHistoryItem::eFlags, s_Raw).toUInt(), flags);
        QCOMPARE(item.data(1, 0).toString(), text);
        QCOMPARE(pairsOf(item), pairs);
        QCOMPARE(item.data(CHistoryItem::eFileID, s_Raw).toUInt(), fileID);
        QCOMPARE(item.data(CHistoryItem::eVersionID, s_Raw).toUInt(), versionID);
        QCOMPARE(item.data(CHistoryItem::eCreatorID, s_Raw).toString(), creator);
        QCOMPARE(item.data(CHistoryItem::eUserName, s_Raw).toString(), userName);
        QCOMPARE(item.data(CHistoryItem::eSpaceName, s_Raw).toString(), QStringLiteral("Sp\u00e4ce 1"));
        QVERIFY(item.data(CHistoryItem::eItemID, s_Raw).toUInt() > 0);
        // What was stored is what the item says.
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', SpaceID, CreatorID, Type, Flags, "
                                                   "IFNULL(FileID, 0), IFNULL(VersionID, 0)) FROM kl2.tbl_history")),
                 QStringLiteral("%1,%2,%3,%4,%5,%6")
                     .arg(code == 61 ? 0 : 1)
                     .arg(creator)
                     .arg(type)
                     .arg(flags)
                     .arg(fileID)
                     .arg(versionID));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_historymeta")),
                 QString::number(text.isEmpty() ? 0 : 1 + pairs.size()));
    }

    // Names come from every member; a name that looks like a placeholder must
    // not pull the next value into itself.
    void placeholdersInNamesAreShownAsTheyAre_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("text");
        QTest::newRow("renamed from %1") << 4 << "Report %1.txt" << "b.txt" << "Report %1.txt renamed to b.txt.";
        QTest::newRow("renamed from %3") << 4 << "x%3" << "b.txt" << "x%3 renamed to b.txt.";
        QTest::newRow("renamed to %2") << 4 << "a.txt" << "b%2%3" << "a.txt renamed to b%2%3.";
        QTest::newRow("undeleted from %3") << 5 << "a%3" << "n" << "a%3 undeleted to /new/n.";
        QTest::newRow("undeleted to %4") << 5 << "a" << "n%4%9" << "a undeleted to /new/n%4%9.";
        QTest::newRow("moved from %3") << 6 << "m%3" << "" << "m%3 moved to /new/.";
        QTest::newRow("moved and renamed") << 7 << "m%2%4" << "c%1" << "m%2%4 moved to /new/ and renamed to c%1.";
        QTest::newRow("folder renamed") << 10 << "f%3" << "g%2" << "f%3 renamed to g%2.";
        QTest::newRow("blob error") << 68 << "e%2" << "" << "File Error: e%2 broken";
        QTest::newRow("recovered") << 69 << "r%3%4" << "" << "r%3%4 recovered to /docs/r%3%4.";
    }
    void placeholdersInNamesAreShownAsTheyAre()
    {
        QFETCH(int, code);
        QFETCH(QString, fileName);
        QFETCH(QString, newName);
        QFETCH(QString, text);
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        AEvent* event = makeEvent(code, code == 68 ? QStringLiteral("V2") : newName, true);
        event->getFileInfo()->setFileName(fileName);
        if (auto* e = dynamic_cast<CEventFileRenamed*>(event))
            e->setNewFileName(newName);
        if (auto* e = dynamic_cast<CEventFolderRenamed*>(event))
            e->setNewFileName(newName);
        if (auto* e = dynamic_cast<CEventFileMovedAndRenamed*>(event))
            e->setNewName(newName);
        CHistoryItem item;
        QCOMPARE(factory.eventToDatabase(event, item), 1);
        ASerializeFactory::disposeObject(event);
        QCOMPARE(item.data(1, 0).toString(), text);
    }

    void eventsThatAreNotRecorded()
    {
        CCountingFactory factory;
        CHistoryItem item;
        CMessageCapture capture;
        QCOMPARE(factory.eventToDatabase(nullptr, item), -1);
        QVERIFY(capture.contains(QStringLiteral("No Event!")));
        // Space 1 was never made active: only a download and a parser error pass.
        AEvent* deleted = makeEvent(2, QString(), true);
        QCOMPARE(factory.eventToDatabase(deleted, item), 0);
        ASerializeFactory::disposeObject(deleted);
        QCOMPARE(factory.m_Requests, 0);
        AEvent* download = makeEvent(59, QString(), false);
        CHistoryItem downloadItem;
        QCOMPARE(factory.eventToDatabase(download, downloadItem), 1);
        ASerializeFactory::disposeObject(download);
        CEventSpaceErrorSpace* parser = spaceError(1, "KL2_INTERNAL", "SPACE_ERROR_PARSER", "0", 1);
        CHistoryItem parserItem;
        QCOMPARE(factory.eventToDatabase(parser, parserItem), 1);
        ASerializeFactory::disposeObject(parser);

        factory.endDataBase();
        const int requests = factory.m_Requests;
        factory.addActiveSpace(1);
        AEvent* late = makeEvent(59, QString(), false);
        CHistoryItem lateItem;
        QCOMPARE(factory.eventToDatabase(late, lateItem), -1);
        ASerializeFactory::disposeObject(late);
        QCOMPARE(factory.m_Requests, requests);
    }

    void spaceStateIsRecordedWhenRaisedAndWhenCleared()
    {
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        factory.addActiveSpace(1);
        const QList<QPair<QString, int>> steps{{"0", 1}, {"0", 0}, {"1", 1}, {"1", 0}};
        const QStringList markers{"1", "1", "0", "0"};
        for (int i = 0; i < steps.size(); ++i) {
            CEventSpaceErrorSpace* event = spaceError(1, "KL2_SPACE_STATE", "DISK", steps.at(i).first, 10 + i);
            CHistoryItem item;
            QCOMPARE(factory.eventToDatabase(event, item), steps.at(i).second);
            ASerializeFactory::disposeObject(event);
            QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_spacemeta WHERE Name = 'DISK'")),
                     markers.at(i));
            if (i == 0)
                QCOMPARE(item.data(1, 0).toString(), QStringLiteral("Space Error: no room"));
            if (i == 2)
                QCOMPARE(item.data(1, 0).toString(), QStringLiteral("no room"));
        }
    }

    void fileSystemErrorOncePerValue()
    {
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        QList<int> results;
        for (int i = 0; i < 2; ++i) {
            CEventSpaceErrorSpace* event = spaceError(1, "KL2_ERROR_FS", "READ", "x", 20 + i);
            CHistoryItem item;
            results.append(factory.eventToDatabase(event, item));
            ASerializeFactory::disposeObject(event);
            if (i == 0) {
                QCOMPARE(item.data(1, 0).toString(), QStringLiteral("File Error: no room"));
                QCOMPARE(pairsOf(item), QStringList({"KL2_ERROR_FS=READ"}));
            }
        }
        QCOMPARE(results, QList<int>({1, 0}));
    }

    void synchronizationErrorOncePerSpace()
    {
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        factory.addActiveSpace(2);
        QList<int> results;
        for (quint32 space : {1u, 1u, 2u}) {
            AEvent* event = makeEvent(71, QString(), false);
            event->setSpaceID(space);
            event->setEventTimeStamp(event->getEventTimeStamp().addMSecs(results.size() + 1));
            CHistoryItem item;
            results.append(factory.eventToDatabase(event, item));
            ASerializeFactory::disposeObject(event);
        }
        QCOMPARE(results, QList<int>({1, 0, 1}));
    }

    void spaceNameIsKeptFromTheFirstItem()
    {
        CHistoryFactory factory;
        factory.addActiveSpace(3);
        CExternalSpaceController::TSpaceData renamed;
        for (const QString& name : {QStringLiteral("first name"), QStringLiteral("second name")}) {
            renamed.spaceName = name;
            CExternalSpaceController::instance()->setSpace(3, renamed);
            AEvent* event = makeEvent(13, QString(), false);
            event->setSpaceID(3);
            event->setEventTimeStamp(QDateTime::currentDateTimeUtc());
            CHistoryItem item;
            QCOMPARE(factory.eventToDatabase(event, item), 1);
            ASerializeFactory::disposeObject(event);
            QCOMPARE(item.data(CHistoryItem::eSpaceName, s_Raw).toString(), QStringLiteral("first name"));
        }
    }

    void unknownCreatorGivesAnEmptyUserName()
    {
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        AEvent* event = makeEvent(13, QString(), false);
        event->setCreatorDeviceId(QStringLiteral("NOBODY"));
        CHistoryItem item;
        QCOMPARE(factory.eventToDatabase(event, item), 1);
        ASerializeFactory::disposeObject(event);
        QCOMPARE(item.data(CHistoryItem::eUserName, s_Raw).toString(), QString());
    }

    // A store that throws is logged and counts as nothing written; a
    // cancelled thread still ends.
    void failedStoreIsLoggedAndWritesNothing()
    {
        CFailingFactory factory;
        factory.addActiveSpace(1);
        AEvent* event = makeEvent(2, QString(), true);
        CHistoryItem item;
        CMessageCapture capture;
        QCOMPARE(factory.eventToDatabase(event, item), 0);
        ASerializeFactory::disposeObject(event);
        QVERIFY(capture.contains(QStringLiteral("eventToDatabase")));
        QVERIFY(capture.contains(QStringLiteral("no database")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")), QStringLiteral("0"));

        bool ended = true;
        pthread_t thread;
        QCOMPARE(pthread_create(&thread, nullptr, storeCancelled, &ended), 0);
        void* result = nullptr;
        QCOMPARE(pthread_join(thread, &result), 0);
        QCOMPARE(result, PTHREAD_CANCELED);
        QVERIFY(ended);
    }

    void failedLookUpWritesNothing()
    {
        CHistoryFactory factory;
        factory.addActiveSpace(1);
        AEvent* event = makeEvent(21, QString(), true);
        dynamic_cast<CEventsFile*>(event)->setFileId(QStringLiteral("NO SUCH VERSION"));
        CHistoryItem item;
        CMessageCapture capture;
        QCOMPARE(factory.eventToDatabase(event, item), 0);
        ASerializeFactory::disposeObject(event);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")), QStringLiteral("0"));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CHistoryFactory)
#include "tst_CHistoryFactory.moc"
