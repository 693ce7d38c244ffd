#include <QtTest>

#include "CRecordingXmlVisitor.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserLeaves.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "ReaderWriter/EventsAndMessages/Events/spaceStatusTexts.h"

namespace
{
const QStringList kCommonNames = {QStringLiteral("spaceID"),        QStringLiteral("eventID"),
                                  QStringLiteral("platform"),       QStringLiteral("eventTimeStamp"),
                                  QStringLiteral("creatorDeviceId"), QStringLiteral("spaceId"),
                                  QStringLiteral("userId"),         QStringLiteral("creatorType")};
const QStringList kFileNames = {QStringLiteral("localID"), QStringLiteral("fileId"), QStringLiteral("parentId"),
                                QStringLiteral("parentLocalID")};
const QStringList kUserNames = {QStringLiteral("localUserID"),   QStringLiteral("userName"),
                                QStringLiteral("regServerName"), QStringLiteral("globalUserId"),
                                QStringLiteral("globalDeviceId"), QStringLiteral("regServerUserId"),
                                QStringLiteral("regServerDeviceId")};

template <typename T>
CRecordingXmlVisitor visited(const std::function<void(T*)>& setUp = nullptr)
{
    T* event = new T();
    event->setGlobalSpaceID(QStringLiteral("GS"));
    if (setUp)
        setUp(event);
    CRecordingXmlVisitor visitor;
    event->serializeXml(&visitor);
    IGuardedEmit::releaseConnection(event);
    return visitor;
}

class CTranslatorToEverything : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char*, const char*, int) const override
    {
        return QStringLiteral("translated");
    }
};
} // namespace

class tst_eventXmlHandOver : public QObject
{
    Q_OBJECT

private slots:
    void versionCreatedUsesTheNamesOfVersions()
    {
        const CRecordingXmlVisitor visitor = visited<CEventVersionCreated>([](CEventVersionCreated* e) {
            e->setFileId(QStringLiteral("V"));
            e->setFileGlobalID(QStringLiteral("F"));
        });
        QCOMPARE(visitor.lines().mid(0, 3),
                 (QStringList {QStringLiteral("begin 1"), QStringLiteral("begin 255"), QStringLiteral("begin 255")}));
        QCOMPARE(visitor.names(), (kCommonNames + QStringList {QStringLiteral("localFileID"), QStringLiteral("fileId"),
                                                              QStringLiteral("parentFileId"),
                                                              QStringLiteral("parentLocalID"), QStringLiteral("archived"),
                                                              QStringLiteral("versionId"),
                                                              QStringLiteral("relatedFileLocalID"),
                                                              QStringLiteral("prevVersionLocalID"),
                                                              QStringLiteral("prevVersionId")}));
        QCOMPARE(visitor.line(QStringLiteral("fileId")), QStringLiteral("fileId=F kind=7 first=GS second=null"));
        QCOMPARE(visitor.line(QStringLiteral("versionId")), QStringLiteral("versionId=V kind=8 first=GS second=F"));
        QCOMPARE(visitor.line(QStringLiteral("prevVersionLocalID")),
                 QStringLiteral("prevVersionLocalID=0 kind=5 first=null second=null"));
    }

    void firstFileCreatedNamesItsVersionWithTheFileId()
    {
        const CRecordingXmlVisitor visitor = visited<CEventFirstFileCreated>([](CEventFirstFileCreated* e) {
            e->setFileId(QStringLiteral("FF"));
            e->setRelatedVersionId(QStringLiteral("RV"));
        });
        QCOMPARE(visitor.lines().first(), QStringLiteral("begin 20"));
        QCOMPARE(visitor.line(QStringLiteral("relatedVersionId")),
                 QStringLiteral("relatedVersionId=RV kind=8 first=GS second=FF"));
        QCOMPARE(visitor.names().last(), QStringLiteral("relatedVersionId"));
    }

    void undeletedAndMovedNameTheirTargetDifferently()
    {
        const CRecordingXmlVisitor undeleted = visited<CEventFileUndeleted>();
        QCOMPARE(undeleted.names().mid(12), (QStringList {QStringLiteral("newPath"), QStringLiteral("newName"),
                                                          QStringLiteral("argetParentFileId"),
                                                          QStringLiteral("argetParentLocalID")}));
        QCOMPARE(undeleted.line(QStringLiteral("argetParentFileId")),
                 QStringLiteral("argetParentFileId= kind=7 first=GS second=null"));
        const CRecordingXmlVisitor moved = visited<CEventFileMoved>();
        QCOMPARE(moved.names().mid(12), (QStringList {QStringLiteral("newPath"), QStringLiteral("targetParentFileId"),
                                                      QStringLiteral("targetParentLocalID")}));
    }

    void fieldsLeftOutOfTheXml_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("invite") << visited<CEventUserInvite>().names() << kCommonNames + kUserNames;
        QTest::newRow("recovered from trash") << visited<CEventFileRecoveredFromTrash>([](CEventFileRecoveredFromTrash* e) {
            e->addLocalFileID(1);
        }).names() << kCommonNames + kFileNames;
        QTest::newRow("conflict ignored") << visited<CEventVersionConflictIgnored>().names()
                                          << kCommonNames + kFileNames + QStringList {QStringLiteral("archived")};
        QTest::newRow("space error") << visited<CEventSpaceErrorSpace>().names() << kCommonNames;
        QTest::newRow("folder renamed") << visited<CEventFolderRenamed>([](CEventFolderRenamed* e) {
            e->addGlobalFileID(QStringLiteral("G"));
        }).names() << kCommonNames + kFileNames + QStringList {QStringLiteral("newFileName")};
        QTest::newRow("deleted finally") << visited<CEventFileDeletedFinally>().names()
                                         << kCommonNames + kFileNames + QStringList {QStringLiteral("globalVersionIDs")};
        QTest::newRow("version meta") << visited<CEventVersionNewMeta>().names()
                                      << kCommonNames + kFileNames
                                             + QStringList {QStringLiteral("type"), QStringLiteral("name"),
                                                            QStringLiteral("value"), QStringLiteral("MetaId")};
    }

    void fieldsLeftOutOfTheXml()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QCOMPARE(names, expected);
    }

    void memberEventNamesAndKinds()
    {
        const CRecordingXmlVisitor joined = visited<CEventUserJoined>();
        QVERIFY(joined.names().contains(QStringLiteral("ueviceName")));
        QCOMPARE(joined.line(QStringLiteral("localUserID")), QStringLiteral("localUserID=0 kind=1 first=null second=null"));
        QCOMPARE(visited<CEventUserLeaves>().line(QStringLiteral("deleteLocaly")),
                 QStringLiteral("deleteLocaly=false kind=1 first=null second=null"));
        QCOMPARE(visited<CEventUserRightsChanged>().line(QStringLiteral("targetUserId")),
                 QStringLiteral("targetUserId=0 kind=1 first=null second=null"));
    }

    void nestedGroupsOfDerivedClasses()
    {
        const CRecordingXmlVisitor folder = visited<CEventFolderMovedAndRenamed>([](CEventFolderMovedAndRenamed* e) {
            e->addLocalFileID(4);
        });
        QCOMPARE(folder.lines().mid(0, 3),
                 (QStringList {QStringLiteral("begin 11"), QStringLiteral("begin 255"), QStringLiteral("begin 255")}));
        QCOMPARE(folder.line(QStringLiteral("localFileIDs")), QStringLiteral("localFileIDs=(4) kind=4 first=null second=null"));
        QCOMPARE(folder.line(QStringLiteral("targetParentFileId")),
                 QStringLiteral("targetParentFileId= kind=13 first=GS second=null"));
        QCOMPARE(folder.names().last(), QStringLiteral("newName"));
        QCOMPARE(visited<CEventDownloadFinished>().line(QStringLiteral("versionId")),
                 QStringLiteral("versionId= kind=8 first=GS second=null"));
    }

    void spaceStatusTextsStayBuiltIn()
    {
        CTranslatorToEverything translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(QCoreApplication::translate("QObject", "Logindaten sind falsch!"), QStringLiteral("translated"));
        const QStringList texts = spaceStatusTexts();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(texts.size(), 24);
        QCOMPARE(texts.first(), QStringLiteral("Der Space wurde vom Host-Betreiber zwecks Wartung deaktiviert!"));
        QCOMPARE(texts.at(6), texts.at(8));
        QCOMPARE(texts.last(), QStringLiteral("Logindaten werden wieder akzeptiert!"));
    }
};

QTEST_GUILESS_MAIN(tst_eventXmlHandOver)
#include "tst_eventXmlHandOver.moc"
