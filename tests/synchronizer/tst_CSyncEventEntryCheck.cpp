// The entry check of every incoming event: names that would not stay one
// entry of their folder, paths and ids that would climb out of the space or
// the exchange folders, missing file information and an unknown space root.

#include <QtTest>

#include <QTemporaryDir>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "synchronizer/CSyncEventEntryCheck.h"

namespace
{
// What a test row changes in an otherwise sound event.
enum TEventKind
{
    eDelete,
    eRename,
    eMove,
    eUndelete,
    eFolderDelete,
    eVersion
};

AEvent* makeEvent(TEventKind kind, const QString& name, const QString& path, const QString& fileID,
                  const QString& extra, bool withInfo)
{
    AEvent* event = nullptr;
    switch (kind) {
    case eDelete:
        event = new CEventFileDeleted();
        break;
    case eRename: {
        auto* e = new CEventFileRenamed();
        e->setNewFileName(extra);
        event = e;
        break;
    }
    case eMove: {
        auto* e = new CEventFileMoved();
        e->setNewPath(extra);
        event = e;
        break;
    }
    case eUndelete: {
        auto* e = new CEventFileUndeleted();
        e->setNewName(extra);
        event = e;
        break;
    }
    case eFolderDelete: {
        auto* e = new CEventFolderDeleted();
        e->getGlobalFileIds() << QStringLiteral("ABC123") << extra;
        event = e;
        break;
    }
    case eVersion: {
        auto* e = new CEventVersionCreated();
        e->setFileGlobalID(extra);
        event = e;
        break;
    }
    }
    if (auto* fileEvent = dynamic_cast<CEventsFile*>(event))
        fileEvent->setFileId(fileID);
    if (withInfo) {
        auto* info = new CEventFileInfo();
        info->setFileName(name);
        info->setFilePath(path);
        event->setFileInfo(info);
    }
    event->setSpaceID(1);
    return event;
}
} // namespace

class tst_CSyncEventEntryCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Root;

private slots:
    void check_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileID");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("withInfo");
        QTest::addColumn<int>("expected");

        const int ok = CSyncEventEntryCheck::eAccepted;
        const int badName = CSyncEventEntryCheck::eUnsafeName;
        const int badPath = CSyncEventEntryCheck::eUnsafePath;
        const int badID = CSyncEventEntryCheck::eUnsafeGlobalID;
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("plain deletion") << int(eDelete) << "a.txt" << "/docs/" << "F1" << "" << true << ok;
        QTest::newRow("name with spaces and unicode")
            << int(eDelete) << QString::fromUtf8("Bericht März 100%.doc") << "/" << "F1" << "" << true << ok;
        QTest::newRow("name ../x") << int(eDelete) << "../x" << "/" << "F1" << "" << true << badName;
        QTest::newRow("name a/b") << int(eDelete) << "a/b" << "/" << "F1" << "" << true << badName;
        QTest::newRow("name .") << int(eDelete) << "." << "/" << "F1" << "" << true << badName;
        QTest::newRow("name ..") << int(eDelete) << ".." << "/" << "F1" << "" << true << badName;
        QTest::newRow("empty name") << int(eDelete) << "" << "/" << "F1" << "" << true << badName;
        QTest::newRow("name with NUL") << int(eDelete) << nul << "/" << "F1" << "" << true << badName;
        QTest::newRow("path climbing out") << int(eDelete) << "a.txt" << "/docs/../../" << "F1" << "" << true
                                           << badPath;
        QTest::newRow("no file information") << int(eDelete) << "" << "" << "F1" << "" << false
                                             << int(CSyncEventEntryCheck::eNoFileInformation);
        QTest::newRow("file id with /") << int(eDelete) << "a.txt" << "/" << "../../etc" << "" << true << badID;
        QTest::newRow("rename to ../x") << int(eRename) << "a.txt" << "/" << "F1" << "../x" << true << badName;
        QTest::newRow("rename to empty") << int(eRename) << "a.txt" << "/" << "F1" << "" << true << badName;
        QTest::newRow("rename to plain") << int(eRename) << "a.txt" << "/" << "F1" << "b.txt" << true << ok;
        QTest::newRow("move to ../") << int(eMove) << "a.txt" << "/" << "F1" << "/../" << true << badPath;
        QTest::newRow("undelete under own name") << int(eUndelete) << "a.txt" << "/" << "F1" << "" << true << ok;
        QTest::newRow("undelete to a/b") << int(eUndelete) << "a.txt" << "/" << "F1" << "a/b" << true << badName;
        QTest::newRow("folder content id with /")
            << int(eFolderDelete) << "docs" << "/" << "F1" << "x/y" << true << badID;
        QTest::newRow("version of file id ..") << int(eVersion) << "a.txt" << "/" << "V1" << ".." << true << badID;
        const int meta = CSyncEventEntryCheck::eMetaFolder;
        QTest::newRow("meta folder at the root") << int(eDelete) << ".korvalune" << "/" << "F1" << "" << true << meta;
        QTest::newRow("below the meta folder") << int(eDelete) << "inflight" << "/.korvalune/.xchgIn/" << "F1" << ""
                                               << true << meta;
        QTest::newRow("below the meta folder, no leading /")
            << int(eDelete) << "a.txt" << ".korvalune/" << "F1" << "" << true << meta;
        QTest::newRow("rename at the root to the meta folder")
            << int(eRename) << "a" << "/" << "F1" << ".korvalune" << true << meta;
        QTest::newRow("move into the meta folder") << int(eMove) << "a.txt" << "/docs/" << "F1" << "/.korvalune/"
                                                   << true << meta;
        QTest::newRow("move to the root under the meta folder's name")
            << int(eMove) << ".korvalune" << "/docs/" << "F1" << "/" << true << meta;
        QTest::newRow("undelete at the root as the meta folder")
            << int(eUndelete) << "a.txt" << "/" << "F1" << ".korvalune" << true << meta;
        // Only the root's entry is the meta folder.
        QTest::newRow("the same name in a folder") << int(eDelete) << ".korvalune" << "/docs/" << "F1" << "" << true
                                                   << ok;
        QTest::newRow("folder beginning with the name") << int(eDelete) << "a.txt" << "/.korvalune2/" << "F1" << ""
                                                        << true << ok;
        QTest::newRow("rename in a folder to the name")
            << int(eRename) << "a" << "/docs/" << "F1" << ".korvalune" << true << ok;
        QTest::newRow("placeholder-like name at the root")
            << int(eDelete) << "a.txt.korvalune" << "/" << "F1" << "" << true << ok;
    }

    void check()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, fileID);
        QFETCH(QString, extra);
        QFETCH(bool, withInfo);
        QFETCH(int, expected);
        AEvent* event = makeEvent(TEventKind(kind), name, path, fileID, extra, withInfo);
        const int result = CSyncEventEntryCheck::check(event, m_Root.path());
        delete event;
        QCOMPARE(result, expected);
    }

    void globalSpaceIDWithSlash()
    {
        AEvent* event = makeEvent(eDelete, "a.txt", "/", "F1", "", true);
        event->setGlobalSpaceID(QStringLiteral("S1/../S2"));
        QCOMPARE(int(CSyncEventEntryCheck::check(event, m_Root.path())), int(CSyncEventEntryCheck::eUnsafeGlobalID));
        delete event;
    }

    void spaceRoot_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("unknown space") << QString();
        QTest::newRow("root gone") << QStringLiteral("/nonexistent/korvalune/space");
        QTest::newRow("relative root") << QStringLiteral("space");
    }

    void spaceRoot()
    {
        QFETCH(QString, root);
        AEvent* event = makeEvent(eDelete, "a.txt", "/", "F1", "", true);
        QCOMPARE(int(CSyncEventEntryCheck::check(event, root)), int(CSyncEventEntryCheck::eUnknownSpaceRoot));
        delete event;
    }
};

QTEST_GUILESS_MAIN(tst_CSyncEventEntryCheck)
#include "tst_CSyncEventEntryCheck.moc"
