#include <QtTest>
#include <functional>
#include <typeinfo>

#include "CGoldenBytes.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileModified.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceUpdateVersion.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUploadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserDataChangedOptData.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserLeaves.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaData.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaDataBulk.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "codecTestSupport.h"
#include "eventFixtures.h"

using namespace eventFixtures;

namespace
{
enum TFamily
{
    eCommon,
    eFile,
    eUser
};

// One event class: how to fill one, and what follows the family part in its
// binary form, written from the class's field table.
struct TCase
{
    const char* name;
    quint8 code;
    int version;
    TFamily family;
    bool creatable;
    std::function<AEvent*()> make;
    std::function<void(CGoldenBytes&)> own;
};

template <typename T>
T* filled(const std::function<void(T*)>& setUp)
{
    T* event = new T();
    if constexpr (std::is_base_of<CEventsFile, T>::value)
        fillFile(event);
    else if constexpr (std::is_base_of<CEventsUser, T>::value)
        fillUser(event);
    else
        fillCommon(event);
    if (setUp)
        setUp(event);
    return event;
}

const QString kLongVersionId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");

const QVector<TCase>& cases()
{
    static const QVector<TCase> all = {
        {"file created", 1, 1000, eFile, true,
         [] { return filled<CEventFileCreated>([](CEventFileCreated* e) { e->setArchived(true); }); },
         [](CGoldenBytes& b) { b.boolean(true); }},
        {"version created", 20, 1000, eFile, true,
         [] {
             return filled<CEventVersionCreated>([](CEventVersionCreated* e) {
                 e->setArchived(true);
                 e->setFileGlobalID(QStringLiteral("F1"));
                 e->setRelatedFileLocalID(7);
                 e->setPrevVersionLocalID(5);
                 e->setPrevVersionId(QStringLiteral("V0"));
             });
         },
         [](CGoldenBytes& b) { b.boolean(true).str(QStringLiteral("F1")).u32(7).u32(5).str(QStringLiteral("V0")); }},
        {"first file created", 23, 1000, eFile, true,
         [] {
             return filled<CEventFirstFileCreated>([](CEventFirstFileCreated* e) {
                 e->setFileGlobalID(QStringLiteral("F1"));
                 e->setRelatedFileLocalID(7);
                 e->setRelatedVersionLocalID(9);
                 e->setRelatedVersionId(QStringLiteral("RV"));
             });
         },
         [](CGoldenBytes& b) {
             b.boolean(false).str(QStringLiteral("F1")).u32(7).u32(0).str(QString()).u32(9).str(QStringLiteral("RV"));
         }},
        {"file deleted", 2, 1000, eFile, true,
         [] { return filled<CEventFileDeleted>([](CEventFileDeleted* e) { e->setDeleteTimeStamp(sampleTime()); }); },
         [](CGoldenBytes& b) { b.sampleTime(); }},
        {"version deleted", 21, 1000, eFile, true,
         [] { return filled<CEventVersionDeleted>([](CEventVersionDeleted* e) { e->setDeleteTimeStamp(sampleTime()); }); },
         [](CGoldenBytes& b) { b.sampleTime(); }},
        // The deletion time of the two final deletions is not part of their form.
        {"file deleted finally", 22, 1000, eFile, true,
         [] {
             return filled<CEventFileDeletedFinally>([](CEventFileDeletedFinally* e) {
                 e->setDeleteTimeStamp(sampleTime());
                 e->addGlobalVersionIDs({QStringLiteral("V1"), QStringLiteral("V2")});
             });
         },
         [](CGoldenBytes& b) { b.strList({QStringLiteral("V1"), QStringLiteral("V2")}); }},
        {"file deleted locally", 76, 1000, eFile, true,
         [] {
             return filled<CEventFileDeletedLocally>([](CEventFileDeletedLocally* e) {
                 e->setDeleteTimeStamp(sampleTime());
                 e->addGlobalVersionID(QStringLiteral("V1"));
             });
         },
         [](CGoldenBytes& b) { b.strList({QStringLiteral("V1")}); }},
        {"file modified", 3, 1000, eFile, true, [] { return filled<CEventFileModified>(nullptr); },
         [](CGoldenBytes&) {}},
        {"file renamed", 4, 1000, eFile, true,
         [] { return filled<CEventFileRenamed>([](CEventFileRenamed* e) { e->setNewFileName(QStringLiteral("n")); }); },
         [](CGoldenBytes& b) { b.str(QStringLiteral("n")); }},
        {"file undeleted", 5, 1000, eFile, true,
         [] {
             return filled<CEventFileUndeleted>([](CEventFileUndeleted* e) {
                 e->setNewPath(QStringLiteral("/p/"));
                 e->setNewName(QStringLiteral("nn"));
                 e->setTargetParentFileId(QStringLiteral("TP"));
                 e->setTargetParentLocalID(13);
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("/p/")).str(QStringLiteral("nn")).str(QStringLiteral("TP")).u32(13);
         }},
        {"file moved", 6, 1000, eFile, true,
         [] {
             return filled<CEventFileMoved>([](CEventFileMoved* e) {
                 e->setNewPath(QStringLiteral("/m/"));
                 e->setTargetParentFileId(QStringLiteral("TM"));
                 e->setTargetParentLocalID(14);
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("/m/")).str(QStringLiteral("TM")).u32(14); }},
        {"file moved and renamed", 7, 1000, eFile, true,
         [] {
             return filled<CEventFileMovedAndRenamed>([](CEventFileMovedAndRenamed* e) {
                 e->setNewPath(QStringLiteral("/m/"));
                 e->setTargetParentFileId(QStringLiteral("TM"));
                 e->setTargetParentLocalID(14);
                 e->setNewName(QStringLiteral("mn"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("/m/")).str(QStringLiteral("TM")).u32(14).str(QStringLiteral("mn"));
         }},
        {"file recovered from trash", 69, 1000, eFile, true,
         [] {
             return filled<CEventFileRecoveredFromTrash>([](CEventFileRecoveredFromTrash* e) {
                 e->addLocalFileIDs({12, 7});
                 e->addGlobalFileIDs({QStringLiteral("G12"), QStringLiteral("G7")});
             });
         },
         [](CGoldenBytes& b) { b.uintList({12, 7}).strList({QStringLiteral("G12"), QStringLiteral("G7")}); }},
        {"version make current", 62, 1001, eFile, true,
         [] {
             return filled<CEventVersionMakeCurrent>([](CEventVersionMakeCurrent* e) {
                 e->setFileGlobalID(QStringLiteral("FG"));
                 e->setLocalFileID(31);
                 e->setClonedVersionLocalID(32);
                 e->setClonedVersionId(QStringLiteral("C7"));
                 e->setVersionIDs({1, 2});
                 e->addGlobalVersionIDs({QStringLiteral("A"), QStringLiteral("B")});
                 e->setNewVersionLocalID(33);
                 e->setNewVersionId(QStringLiteral("NV"));
             });
         },
         [](CGoldenBytes& b) {
             b.boolean(false).str(QStringLiteral("FG")).u32(31).u32(32).str(QStringLiteral("C7")).uintList({1, 2})
                 .strList({QStringLiteral("A"), QStringLiteral("B")}).u32(33).str(QStringLiteral("NV"));
         }},
        {"resolving conflict", 25, 1001, eFile, true,
         [] {
             return filled<CEventVersionCreatedResolvingConflict>([](CEventVersionCreatedResolvingConflict* e) {
                 e->setFileGlobalID(QStringLiteral("FG"));
                 e->setLocalFileID(31);
                 e->setClonedVersionLocalID(32);
                 e->setClonedVersionId(QStringLiteral("C7"));
                 e->setParentVersionIDs({4, 9});
                 e->addParentGlobalVersionIDs({QStringLiteral("A"), QStringLiteral("B")});
                 e->setConflictedVersionIDs({5});
                 e->addConflictedGlobalVersionID(QStringLiteral("C"));
             });
         },
         [](CGoldenBytes& b) {
             b.boolean(false).str(QStringLiteral("FG")).u32(31).u32(32).str(QStringLiteral("C7")).uintList({4, 9})
                 .strList({QStringLiteral("A"), QStringLiteral("B")}).uintList({5}).strList({QStringLiteral("C")});
         }},
        {"conflict ignored", 26, 1001, eFile, true,
         [] {
             return filled<CEventVersionConflictIgnored>([](CEventVersionConflictIgnored* e) {
                 e->setFileGlobalID(QStringLiteral("FG"));
                 e->setLocalFileID(31);
                 e->setConflictedVersionIDs({5, 6});
                 e->addConflictedGlobalVersionIDs({QStringLiteral("C"), QStringLiteral("D")});
             });
         },
         [](CGoldenBytes& b) {
             b.boolean(false).str(QStringLiteral("FG")).u32(31).uintList({5, 6})
                 .strList({QStringLiteral("C"), QStringLiteral("D")});
         }},
        {"version meta", 24, 1000, eFile, true,
         [] {
             return filled<CEventVersionNewMeta>([](CEventVersionNewMeta* e) {
                 e->setType(QStringLiteral("KLMeta"));
                 e->setName(QStringLiteral("PublicURL"));
                 e->setValue(QStringLiteral("https://x/1"));
                 e->setMetaId(QStringLiteral("M1"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("KLMeta")).str(QStringLiteral("PublicURL")).str(QStringLiteral("https://x/1"))
                 .str(QStringLiteral("M1"));
         }},
        {"space update version", 72, 1000, eCommon, true,
         [] { return filled<CEventSpaceUpdateVersion>([](CEventSpaceUpdateVersion* e) { e->setSpaceVersion(1001); }); },
         [](CGoldenBytes& b) { b.i32(1001); }},
        {"space renamed", 74, 1000, eCommon, true,
         [] { return filled<CEventSpaceRenamed>([](CEventSpaceRenamed* e) { e->setNewSpaceName(QStringLiteral("S2")); }); },
         [](CGoldenBytes& b) { b.str(QStringLiteral("S2")); }},
        {"space deleted", 61, 1000, eCommon, false,
         [] {
             return filled<CEventSpaceDeleteSpace>([](CEventSpaceDeleteSpace* e) {
                 e->setMessage(QStringLiteral("m"));
                 e->setUserName(QStringLiteral("u"));
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("m")).str(QStringLiteral("u")); }},
        {"space error", 27, 1001, eCommon, true,
         [] {
             return filled<CEventSpaceErrorSpace>([](CEventSpaceErrorSpace* e) {
                 e->setMessage(QStringLiteral("msg"));
                 e->setErrorArea(QStringLiteral("KL2_ERROR_FS"));
                 e->setErrorCode(QStringLiteral("FS_ERROR_PATHINVALID"));
                 e->setErrorParameter(QStringLiteral("/x"));
                 e->setErrorFlag(true);
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("msg")).str(QStringLiteral("KL2_ERROR_FS")).str(QStringLiteral("FS_ERROR_PATHINVALID"))
                 .str(QStringLiteral("/x")).boolean(true);
         }},
        // The skipped-event error ends with its text.
        {"skipped error", 71, 1000, eCommon, false,
         [] { return filled<CEventSkippedError>([](CEventSkippedError* e) { e->setErrorText(QStringLiteral("e skipped.")); }); },
         [](CGoldenBytes& b) { b.str(QStringLiteral("e skipped.")); }},
        {"blob error", 68, 1001, eCommon, false,
         [] {
             return filled<CEventBlobError>([](CEventBlobError* e) {
                 e->setErrorText(QStringLiteral("Fatal Upload-Error."));
                 e->setVersionLocalID(3);
                 e->setBlobGlobalID(QStringLiteral("B"));
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("Fatal Upload-Error.")).u32(3).str(QStringLiteral("B")); }},
        {"download finished", 59, 1000, eCommon, true,
         [] { return filled<CEventDownloadFinished>([](CEventDownloadFinished* e) { e->setVersionId(kLongVersionId); }); },
         [](CGoldenBytes& b) { b.str(kLongVersionId); }},
        {"upload finished", 60, 1000, eCommon, true,
         [] { return filled<CEventUploadFinished>([](CEventUploadFinished* e) { e->setVersionId(QStringLiteral("V")); }); },
         [](CGoldenBytes& b) { b.str(QStringLiteral("V")); }},
        {"user joined", 13, 1001, eUser, true,
         [] {
             return filled<CEventUserJoined>([](CEventUserJoined* e) {
                 e->setLastName(QStringLiteral("ln"));
                 e->setFirstName(QStringLiteral("fn"));
                 e->setEMail(QStringLiteral("e@x"));
                 e->setUserType(2047);
                 e->setDeviceName(QStringLiteral("dn"));
                 e->setDeviceStatus(4);
                 e->setRegistrationEMail(QStringLiteral("r@x"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("ln")).str(QStringLiteral("fn")).str(QStringLiteral("e@x")).i32(2047)
                 .str(QStringLiteral("dn")).u32(4).str(QStringLiteral("r@x"));
         }},
        {"user invite", 14, 1000, eUser, true,
         [] {
             return filled<CEventUserInvite>([](CEventUserInvite* e) {
                 e->setToInviteUserName(QStringLiteral("iu"));
                 e->setToInviteRights(3);
                 e->setToInviteEMail(QStringLiteral("ie"));
                 e->setToInviteRegServer(QStringLiteral("ir"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("iu")).i32(3).str(QStringLiteral("ie")).str(QStringLiteral("ir"));
         }},
        {"user leaves", 15, 1001, eUser, true,
         [] { return filled<CEventUserLeaves>([](CEventUserLeaves* e) { e->setDeleteLocaly(true); }); },
         [](CGoldenBytes& b) { b.boolean(true); }},
        {"user marker", 16, 1000, eUser, true,
         [] {
             return filled<CEventUserMarker>([](CEventUserMarker* e) {
                 e->setMarkerGlobalID(QStringLiteral("MK"));
                 e->setUserType(5);
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("MK")).i32(5); }},
        {"user kicked", 17, 1000, eUser, true,
         [] {
             return filled<CEventUserKicked>([](CEventUserKicked* e) {
                 e->setToKickUserName(QStringLiteral("ku"));
                 e->setToKickUserRegServer(QStringLiteral("kr"));
                 e->setToKickUserId(QStringLiteral("kid"));
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("ku")).str(QStringLiteral("kr")).str(QStringLiteral("kid")); }},
        {"rights changed", 18, 1000, eUser, true,
         [] {
             return filled<CEventUserRightsChanged>([](CEventUserRightsChanged* e) {
                 e->setNewRights(7);
                 e->setTargetUserId(8);
                 e->setGlobalTargetUserId(QStringLiteral("gt"));
             });
         },
         [](CGoldenBytes& b) { b.i32(7).u32(8).str(QStringLiteral("gt")); }},
        {"optional data changed", 19, 1000, eUser, true,
         [] {
             return filled<CEventUserDataChangedOptData>([](CEventUserDataChangedOptData* e) {
                 e->setNewFirstName(QStringLiteral("a"));
                 e->setNewLastName(QStringLiteral("b"));
                 e->setNewEMail(QStringLiteral("c"));
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("a")).str(QStringLiteral("b")).str(QStringLiteral("c")); }},
        {"user meta data", 64, 1000, eUser, true,
         [] {
             return filled<CEventUserMetaData>([](CEventUserMetaData* e) {
                 e->setGlobalSpaceID(QStringLiteral("GS2"));
                 e->setType(QStringLiteral("KL_USERPROFILE"));
                 e->setName(QStringLiteral("Email"));
                 e->setValue(QStringLiteral("v"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("GS2")).str(QStringLiteral("KL_USERPROFILE")).str(QStringLiteral("Email"))
                 .str(QStringLiteral("v"));
         }},
        // Repeated entries stay, in the order of adding.
        {"user meta data bulk", 66, 1000, eUser, true,
         [] {
             return filled<CEventUserMetaDataBulk>([](CEventUserMetaDataBulk* e) {
                 e->setGlobalSpaceID(QStringLiteral("GS2"));
                 e->addMetaData(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("v"));
                 e->addMetaData(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("v"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("GS2")).strList({QStringLiteral("t"), QStringLiteral("t")})
                 .strList({QStringLiteral("n"), QStringLiteral("n")}).strList({QStringLiteral("v"), QStringLiteral("v")});
         }},
        {"folder created", 8, 1000, eFile, true, [] { return filled<CEventFolderCreated>(nullptr); },
         [](CGoldenBytes&) {}},
        {"folder deleted", 9, 1000, eFile, true,
         [] {
             return filled<CEventFolderDeleted>([](CEventFolderDeleted* e) {
                 e->addLocalFileIDs({3, 4});
                 e->addGlobalFileIds({QStringLiteral("G3"), QStringLiteral("G4")});
                 e->setDeleteTimeStamp(sampleTime());
             });
         },
         [](CGoldenBytes& b) {
             b.uintList({3, 4}).strList({QStringLiteral("G3"), QStringLiteral("G4")}).sampleTime();
         }},
        // The renamed folder's id lists live in memory only.
        {"folder renamed", 10, 1000, eFile, true,
         [] {
             return filled<CEventFolderRenamed>([](CEventFolderRenamed* e) {
                 e->setNewFileName(QStringLiteral("nf"));
                 e->addLocalFileID(1);
                 e->addGlobalFileID(QStringLiteral("G1"));
             });
         },
         [](CGoldenBytes& b) { b.str(QStringLiteral("nf")); }},
        {"folder moved", 11, 1000, eFile, true,
         [] {
             return filled<CEventFolderMoved>([](CEventFolderMoved* e) {
                 e->setNewPath(QStringLiteral("/np/"));
                 e->addLocalFileID(5);
                 e->addGlobalFileID(QStringLiteral("G5"));
                 e->setTargetParentFileId(QStringLiteral("TP"));
                 e->setTargetParentLocalID(15);
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("/np/")).uintList({5}).strList({QStringLiteral("G5")}).str(QStringLiteral("TP")).u32(15);
         }},
        {"folder moved and renamed", 12, 1000, eFile, true,
         [] {
             return filled<CEventFolderMovedAndRenamed>([](CEventFolderMovedAndRenamed* e) {
                 e->setNewPath(QStringLiteral("/np/"));
                 e->setTargetParentFileId(QStringLiteral("TP"));
                 e->setTargetParentLocalID(15);
                 e->setNewName(QStringLiteral("nn"));
             });
         },
         [](CGoldenBytes& b) {
             b.str(QStringLiteral("/np/")).uintList({}).strList({}).str(QStringLiteral("TP")).u32(15)
                 .str(QStringLiteral("nn"));
         }},
    };
    return all;
}

const TCase& caseOf(quint8 code)
{
    for (const TCase& c : cases()) {
        if (c.code == code)
            return c;
    }
    qFatal("no case for class code %d", code);
}

QByteArray expectedForm(const TCase& c)
{
    CGoldenBytes bytes;
    bytes.frame(c.version, c.code);
    if (c.family == eFile)
        filePart(bytes);
    else if (c.family == eUser)
        userPart(bytes);
    else
        commonPart(bytes);
    c.own(bytes);
    return bytes.end();
}

// Releases the event when the test leaves the scope.
struct TReleased
{
    AEvent* event;
    ~TReleased() { IGuardedEmit::releaseConnection(event); }
};
} // namespace

class tst_eventBinaryForm : public QObject
{
    Q_OBJECT

private slots:
    void everyClass_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }

    void everyClass()
    {
        QFETCH(int, index);
        const TCase& c = cases()[index];
        TReleased event {c.make()};
        QCOMPARE(event.event->getClassType(), c.code);
        QCOMPARE(event.event->getVersion(), c.version);
        const QByteArray expected = expectedForm(c);
        QCOMPARE(hexOf(encode(event.event)), hexOf(expected));

        // A clone is an event of the same class with the same form and one hold.
        TReleased copy {event.event->clone()};
        QCOMPARE(typeid(*copy.event).name(), typeid(*event.event).name());
        QCOMPARE(copy.event->getConnectionCount(), 1);
        QCOMPARE(hexOf(encode(copy.event)), hexOf(expected));

        if (!c.creatable) {
            const TRaised raised = raisedBy([&] { CDecoded decoded(expected); });
            QCOMPARE(raised.message, QStringLiteral("Parsed ClassType is not registered!"));
            return;
        }
        // Read back through its class code, every field comes back.
        CDecoded decoded(expected);
        QVERIFY(decoded.get());
        QCOMPARE(typeid(*decoded.get()).name(), typeid(*event.event).name());
        QCOMPARE(hexOf(encode(decoded.get())), hexOf(expected));
    }

    void readBackValues()
    {
        // A few values taken from the stream, where they are not visible in the form alone.
        const TCase& finallyCase = caseOf(22);
        CDecoded finallyDecoded(expectedForm(finallyCase));
        CEventFileDeletedFinally* deleted = finallyDecoded.as<CEventFileDeletedFinally>();
        QVERIFY(deleted);
        QCOMPARE(deleted->getGlobalVersionIDs(), (QStringList {QStringLiteral("V1"), QStringLiteral("V2")}));
        QVERIFY(deleted->getDeleteTimeStamp().isNull());

        const TCase& renamedCase = caseOf(10);
        TReleased renamed {renamedCase.make()};
        TReleased renamedCopy {renamed.event->clone()};
        QVERIFY(static_cast<CEventFolderRenamed*>(renamedCopy.event)->getLocalFileIDs().isEmpty());
        QVERIFY(static_cast<CEventFolderRenamed*>(renamedCopy.event)->getGlobalFileIDs().isEmpty());

        CDecoded download(expectedForm(caseOf(59)));
        QCOMPARE(download.as<CEventDownloadFinished>()->getVersionId(), kLongVersionId);
        QCOMPARE(download.as<CEventDownloadFinished>()->getSpaceID(), 5u);
        QCOMPARE(download.as<CEventDownloadFinished>()->getGlobalSpaceID(), QStringLiteral("GS"));

        CDecoded recovered(expectedForm(caseOf(69)));
        QCOMPARE(recovered.as<CEventFileRecoveredFromTrash>()->getLocalFileIDs(), (QList<quint32> {12, 7}));
    }

    void fileInformationInsideAnEvent()
    {
        CEventFileInfo* info = new CEventFileInfo();
        info->setCompressed(true);
        info->setFilePath(QStringLiteral("/a/"));
        info->setFileName(QStringLiteral("b.txt"));
        info->setFileSize(5000000000LL);
        info->setFileAttributes(0x10);
        info->setFileTimeStamp(sampleTime());
        info->setArchiveSize(4883);
        info->setArchiveSizeInBytes(5000000);
        info->setFingerPrintMD5(QByteArray(16, '\x5A'));
        info->setFilePermissions(0644);
        TReleased event {filled<CEventFileCreated>([info](CEventFileCreated* e) { e->setFileInfo(info); })};
        CGoldenBytes expected;
        expected.frame(1000, 1)
            .frame(4, 28)
            .boolean(true)
            .boolean(false)
            .str(QStringLiteral("/a/"))
            .str(QStringLiteral("b.txt"))
            .i64(5000000000LL)
            .u32(0x10)
            .sampleTime()
            .nullTime()
            .i32(0)
            .i64(4883)
            .i64(5000000)
            .bytes(QByteArray(16, '\x5A'))
            .u32(0644)
            .end()
            .u32(5)
            .u32(6)
            .i32(0)
            .sampleTime()
            .str(QStringLiteral("DEV"))
            .str(QStringLiteral("GS"))
            .str(QStringLiteral("U"))
            .i32(2)
            .u32(11)
            .str(QStringLiteral("F"))
            .str(QStringLiteral("P"))
            .u32(12)
            .boolean(false)
            .end();
        QCOMPARE(hexOf(encode(event.event)), hexOf(expected));
        CDecoded decoded(expected);
        CEventFileInfo* read = decoded.as<CEventFileCreated>()->getFileInfo();
        QVERIFY(read);
        QCOMPARE(read->getFileSize(), 5000000000LL);
        QCOMPARE(read->getFingerPrintMD5(), QByteArray(16, '\x5A'));
        QCOMPARE(read->getFilePermissions(), 0644u);
        QCOMPARE(read->getSpaceID(), 0u);
    }

    void olderFileInformationLayouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("archiveSizeInBytes");
        QTest::addColumn<QByteArray>("fingerPrint");
        // Version 1: a 32-bit size, nothing after the archive size.
        QTest::newRow("version 1") << QByteArray(CGoldenBytes()
                                                    .frame(1, 28)
                                                    .boolean(false)
                                                    .boolean(false)
                                                    .str(QStringLiteral("/"))
                                                    .str(QStringLiteral("f"))
                                                    .u32(0xF0000000u)
                                                    .u32(99)
                                                    .nullTime()
                                                    .nullTime()
                                                    .i32(0)
                                                    .i64(3)
                                                    .end())
                                   << qint64(0xF0000000u) << qint64(-1) << QByteArray();
        // Version 3: twelve values; the sixth is read and dropped.
        QTest::newRow("version 3") << QByteArray(CGoldenBytes()
                                                    .frame(3, 28)
                                                    .boolean(false)
                                                    .boolean(false)
                                                    .str(QStringLiteral("/"))
                                                    .str(QStringLiteral("f"))
                                                    .i64(70)
                                                    .u32(99)
                                                    .nullTime()
                                                    .nullTime()
                                                    .i32(0)
                                                    .i64(1)
                                                    .i64(70)
                                                    .bytes("md5")
                                                    .end())
                                   << qint64(70) << qint64(70) << QByteArray("md5");
    }

    void olderFileInformationLayouts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, fileSize);
        QFETCH(qint64, archiveSizeInBytes);
        QFETCH(QByteArray, fingerPrint);
        CDecoded decoded(bytes);
        CEventFileInfo* info = decoded.as<CEventFileInfo>();
        QVERIFY(info);
        QCOMPARE(info->getFileSize(), fileSize);
        QCOMPARE(info->getFileAttributes(), 0u);
        QCOMPARE(info->getArchiveSizeInBytes(), archiveSizeInBytes);
        QCOMPARE(info->getFingerPrintMD5(), fingerPrint);
        QCOMPARE(info->getFingerPrintMD5().isNull(), fingerPrint.isNull());
        QCOMPARE(info->getFilePermissions(), 0u);
    }

    void olderEventLayouts()
    {
        // Version 1000 of make-current ends after the global list: the new version is the cloned one.
        CGoldenBytes makeCurrent;
        makeCurrent.frame(1000, 62);
        filePart(makeCurrent).boolean(false).str(QStringLiteral("FG")).u32(1).u32(31).str(QStringLiteral("C7"))
            .uintList({}).strList({}).end();
        CDecoded current(makeCurrent);
        QCOMPARE(current.as<CEventVersionMakeCurrent>()->getNewVersionLocalID(), 31u);
        QCOMPARE(current.as<CEventVersionMakeCurrent>()->getNewVersionId(), QStringLiteral("C7"));

        // Version 1000 of a resolution: the conflicted lists are the parent lists ...
        CGoldenBytes resolving;
        resolving.frame(1000, 25);
        filePart(resolving).boolean(false).str(QStringLiteral("FG")).u32(1).u32(31).str(QStringLiteral("C7"))
            .uintList({4, 9}).strList({QStringLiteral("A"), QStringLiteral("B")}).end();
        CDecoded resolved(resolving);
        auto* resolution = resolved.as<CEventVersionCreatedResolvingConflict>();
        QCOMPARE(resolution->getConflictedVersionIDs(), (QList<quint32> {4, 9}));
        QCOMPARE(resolution->getConflictedGlobalVersionIDs(), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
        // ... while version 1001 keeps its own, even empty ones.
        CGoldenBytes newer;
        newer.frame(1001, 25);
        filePart(newer).boolean(false).str(QStringLiteral("FG")).u32(1).u32(31).str(QStringLiteral("C7"))
            .uintList({4, 9}).strList({QStringLiteral("A"), QStringLiteral("B")}).uintList({}).strList({}).end();
        CDecoded newerResolved(newer);
        QVERIFY(newerResolved.as<CEventVersionCreatedResolvingConflict>()->getConflictedVersionIDs().isEmpty());

        // A user joined of version 1000 has no registration address; written again it is 1001.
        CGoldenBytes joined;
        joined.frame(1000, 13);
        userPart(joined).str(QStringLiteral("ln")).str(QStringLiteral("fn")).str(QStringLiteral("e@x")).i32(-1)
            .str(QStringLiteral("dn")).u32(4).end();
        CDecoded join(joined);
        QCOMPARE(join.as<CEventUserJoined>()->getRegistrationEMail(), QStringLiteral(""));
        QCOMPARE(join.as<CEventUserJoined>()->getUserType(), -1);
        QVERIFY(encode(join.get()).startsWith(CGoldenBytes().frame(1001, 13).bytes()));

        // A leave of version 1000 carries nothing of its own.
        CGoldenBytes leaves;
        leaves.frame(1000, 15);
        userPart(leaves).end();
        CDecoded leave(leaves);
        QVERIFY(!leave.as<CEventUserLeaves>()->isDeleteLocaly());

        // A space error of version 1000 carries its message only.
        CGoldenBytes error;
        error.frame(1000, 27);
        commonPart(error).str(QStringLiteral("msg")).end();
        CDecoded spaceError(error);
        QCOMPARE(spaceError.as<CEventSpaceErrorSpace>()->getMessage(), QStringLiteral("msg"));
        QCOMPARE(spaceError.as<CEventSpaceErrorSpace>()->getErrorArea(), QStringLiteral(""));
    }

    void aTruncatedVersionCreated()
    {
        CGoldenBytes bytes;
        bytes.frame(1000, 20);
        filePart(bytes).boolean(true).str(QStringLiteral("F1")).u32(7).end();
        CDecoded decoded(bytes);
        CEventVersionCreated* event = decoded.as<CEventVersionCreated>();
        QCOMPARE(event->getRelatedFileLocalID(), 7u);
        QCOMPARE(event->getPrevVersionLocalID(), 0u);
        QVERIFY(event->getPrevVersionId().isNull());
    }

    void clearLocalIDs()
    {
        TReleased first {caseOf(23).make()};
        first.event->clearLocalIDs();
        auto* firstFile = static_cast<CEventFirstFileCreated*>(first.event);
        // A first file keeps the sender's local file and parent ids.
        QCOMPARE(firstFile->getRelatedVersionLocalID(), 0u);
        QCOMPARE(firstFile->getLocalID(), 11u);
        QCOMPARE(firstFile->getParentLocalID(), 12u);

        TReleased version {caseOf(20).make()};
        version.event->clearLocalIDs();
        auto* versionEvent = static_cast<CEventVersionCreated*>(version.event);
        QCOMPARE(versionEvent->getLocalID(), 0u);
        QCOMPARE(versionEvent->getParentLocalID(), 0u);
        QCOMPARE(versionEvent->getRelatedFileLocalID(), 7u);
        QCOMPARE(versionEvent->getPrevVersionLocalID(), 5u);

        TReleased rights {caseOf(18).make()};
        rights.event->clearLocalIDs();
        auto* rightsEvent = static_cast<CEventUserRightsChanged*>(rights.event);
        QCOMPARE(rightsEvent->getLocalUserID(), 0);
        QCOMPARE(rightsEvent->getTargetUserId(), 8u);
        QCOMPARE(rightsEvent->getRegServerUserId(), 22);

        TReleased moved {caseOf(11).make()};
        moved.event->clearLocalIDs();
        auto* movedEvent = static_cast<CEventFolderMoved*>(moved.event);
        QCOMPARE(movedEvent->getLocalID(), 0u);
        QCOMPARE(movedEvent->getTargetParentLocalID(), 15u);
        QCOMPARE(movedEvent->getLocalFileIDs(), (QList<quint32> {5}));
    }

    void idListsHaveNoRepeats()
    {
        CEventVersionMakeCurrent* event = new CEventVersionMakeCurrent();
        event->setVersionIDs({5, 3, 5});
        QCOMPARE(event->getVersionIDs(), (QList<quint32> {5, 3}));
        event->setVersionIDs({3, 8});
        QCOMPARE(event->getVersionIDs(), (QList<quint32> {5, 3, 8}));
        event->addGlobalVersionIDs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
        QCOMPARE(event->getGlobalVersionIDs(), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
        event->clearVersionIDs();
        QVERIFY(event->getVersionIDs().isEmpty());
        IGuardedEmit::releaseConnection(event);

        CEventFolderDeleted* folder = new CEventFolderDeleted();
        folder->addLocalFileID(3);
        folder->addLocalFileID(3);
        folder->addGlobalFileIds({QStringLiteral("G"), QStringLiteral("G")});
        QCOMPARE(folder->getLocalFileIDs(), (QList<quint32> {3}));
        QCOMPARE(folder->getGlobalFileIds(), (QStringList {QStringLiteral("G")}));
        IGuardedEmit::releaseConnection(folder);
    }

    void aReadListKeepsItsRepeats()
    {
        CGoldenBytes bytes;
        bytes.frame(1000, 9);
        filePart(bytes).uintList({3, 3, 1}).strList({}).nullTime().end();
        CDecoded decoded(bytes);
        QCOMPARE(decoded.as<CEventFolderDeleted>()->getLocalFileIDs(), (QList<quint32> {3, 3, 1}));
    }
};

QTEST_GUILESS_MAIN(tst_eventBinaryForm)
#include "tst_eventBinaryForm.moc"
