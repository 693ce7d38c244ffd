// A recorded stretch of another member's work, 200 changes made from a
// fixed seed, applied to an empty space through the synchronizer's queue
// and worker as they would arrive: the end must be the tree a model of the
// same changes predicts, on disk and in the rows, and receiving the whole
// stretch a second time (a log read again) must leave everything as it is.
// Then changes of two members that cross, where a folder one of them used
// was deleted by the other.

#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "CSyncReplayScript.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "cryptography/CEncryptionSettings.h"
#include "synchronizer/CSynchronizer.h"

namespace
{
constexpr quint32 kSeed = 20240611;
constexpr int kStepCount = 200;
const QString kDevice = QLatin1String(CSyncTestEvents::kMemberDevice);

// Lines only one side has, each marked with the side it is missing from.
QStringList lineDiff(const QStringList& expected, const QStringList& actual)
{
    QStringList out;
    const QSet<QString> expectedSet(expected.cbegin(), expected.cend());
    const QSet<QString> actualSet(actual.cbegin(), actual.cend());
    for (const QString& line : expected) {
        if (!actualSet.contains(line))
            out << QStringLiteral("- expected: ") + line;
    }
    for (const QString& line : actual) {
        if (!expectedSet.contains(line))
            out << QStringLiteral("+ actual:   ") + line;
    }
    if (out.isEmpty() && expected != actual)
        out << QStringLiteral("same lines, other order or repeats");
    return out;
}

// The test library cuts long failure texts: the whole diff goes to the log
// line by line, the failure names its size and first lines.
QString reportDiff(const QStringList& diff)
{
    for (const QString& line : diff)
        qInfo().noquote() << line;
    return QStringLiteral("%1 lines differ (all of them logged above):\n").arg(diff.size())
           + diff.mid(0, 8).join(QLatin1Char('\n'));
}
} // namespace

Q_DECLARE_METATYPE(CSyncReplayScript::TStep)

class tst_CFSJobSynchronizerReplay : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    CSyncReplayScript m_Script{kSeed, kStepCount};
    // Whether each version's blob came out compressed.
    QHash<QString, bool> m_Compressed;
    QStringList m_Blobs;
    // The space's key: made with the first blob, used for all others.
    QByteArray m_Key;

    QString root() const { return m_Fixture.rootOf(1); }

    static QString blobPath(const QString& versionID)
    {
        return CArchiveManager::getBlobPath(QStringLiteral("G1"), versionID, true, true) + versionID;
    }

    bool placeBlob(const QString& versionID, const QByteArray& content)
    {
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        const QString source = m_Fixture.basePath() + QStringLiteral("/source_") + versionID;
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        file.close();
        QByteArray iv;
        bool compressed = false;
        qint64 blobSize = 0;
        QFile::remove(blobPath(versionID));
        const bool made =
            converter.fileToBlob(source, blobPath(versionID), m_Key, iv, compressed, blobSize, true);
        QFile::remove(source);
        m_Compressed.insert(versionID, compressed);
        m_Blobs << blobPath(versionID);
        return made;
    }

    QStringList query(const QString& sql)
    {
        QString out;
        if (!m_Fixture.database().runSql(sql, &out))
            return {QStringLiteral("query failed: ") + sql};
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QDateTime at(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); }

    template <class TEvent>
    static TEvent* eventFor(const CSyncReplayScript::TStep& step)
    {
        auto* event = new TEvent();
        event->setSpaceID(1);
        event->setGlobalSpaceID(QStringLiteral("G1"));
        event->setCreatorDeviceId(kDevice);
        event->setEventTimeStamp(at(step.time));
        event->setFileId(step.id);
        event->setParentId(step.parentID);
        auto* info = new CEventFileInfo();
        info->setFilePath(step.path);
        info->setFileName(step.name);
        info->setFileTimeStamp(at(step.time));
        info->setModificationTimeStamp(at(step.time));
        event->setFileInfo(info);
        return event;
    }

    template <class TEvent>
    TEvent* versionEvent(const CSyncReplayScript::TStep& step, bool archived)
    {
        auto* event = eventFor<TEvent>(step);
        // A version event names the version; the file comes apart.
        event->setFileId(step.versionID);
        event->setFileGlobalID(step.id);
        event->setArchived(archived);
        event->getFileInfo()->setFileSize(step.content.size());
        event->getFileInfo()->setCompressed(m_Compressed.value(step.versionID));
        return event;
    }

    // The event another member's device sent for the step.
    AEvent* eventOf(const CSyncReplayScript::TStep& step)
    {
        using S = CSyncReplayScript;
        switch (step.kind) {
        case S::eCreateFile:
            // Its content is not here yet: a placeholder until it arrives.
            return versionEvent<CEventFirstFileCreated>(step, false);
        case S::eContentArrived: {
            auto* event = new CEventDownloadFinished();
            event->setSpaceID(1);
            event->setGlobalSpaceID(QStringLiteral("G1"));
            event->setCreatorDeviceId(kDevice);
            event->setVersionId(step.versionID);
            return event;
        }
        case S::eNewVersion: {
            auto* event = versionEvent<CEventVersionCreated>(step, true);
            event->setPrevVersionId(step.previousVersionID);
            return event;
        }
        case S::eRenameFile: {
            auto* event = eventFor<CEventFileRenamed>(step);
            event->setNewFileName(step.newName);
            return event;
        }
        case S::eMoveFile: {
            auto* event = eventFor<CEventFileMoved>(step);
            event->setTargetParentFileId(step.targetID);
            event->setNewPath(step.targetPath);
            return event;
        }
        case S::eDeleteFile: {
            auto* event = eventFor<CEventFileDeleted>(step);
            event->setDeleteTimeStamp(at(step.time));
            return event;
        }
        case S::eRecoverFile: {
            auto* event = eventFor<CEventFileUndeleted>(step);
            event->setTargetParentFileId(step.targetID);
            event->setNewPath(step.targetPath);
            event->setNewName(step.newName);
            return event;
        }
        case S::eCreateFolder:
            return eventFor<CEventFolderCreated>(step);
        case S::eRenameFolder: {
            auto* event = eventFor<CEventFolderRenamed>(step);
            event->setNewFileName(step.newName);
            event->addGlobalFileIDs(step.below);
            return event;
        }
        case S::eMoveFolder: {
            auto* event = eventFor<CEventFolderMoved>(step);
            event->setTargetParentFileId(step.targetID);
            event->setNewPath(step.targetPath);
            event->addGlobalFileIDs(step.below);
            return event;
        }
        case S::eDeleteFolder: {
            auto* event = eventFor<CEventFolderDeleted>(step);
            event->setDeleteTimeStamp(at(step.time));
            event->addGlobalFileIds(step.below);
            return event;
        }
        }
        return nullptr;
    }

    // Every step stored as a waiting row, as the download listener leaves
    // them, and handed to the queue in order; back when the worker is idle.
    bool replay(const QVector<CSyncReplayScript::TStep>& steps)
    {
        CSynchronizer queue;
        queue.startUp();
        QSet<quint32> handedOn;
        for (const CSyncReplayScript::TStep& step : steps) {
            AEvent* event = eventOf(step);
            const quint32 row = event ? m_Fixture.storeRow(event) : 0;
            if (row == 0)
                return false;
            handedOn.insert(row);
            queue.onNewEvent(event);
        }
        QElapsedTimer timer;
        timer.start();
        auto idle = [&]() {
            while (queue.synchronizerJobsExist() || queue.threadManagement().thread().isRunning()) {
                if (timer.elapsed() > 60000)
                    return false;
                QTest::qWait(20);
            }
            return true;
        };
        if (!idle())
            return false;
        // The rows the synchronizer stored for itself (content to put back
        // from the archive) reach it as the listener hands on new rows.
        for (bool more = true; more;) {
            more = false;
            CDBFileSystemAPI rows(QStringLiteral("replay_reader"));
            QList<CDBEventInEntry> waiting;
            rows.getEventsInBySpaceAndStatus(1, waiting);
            for (const CDBEventInEntry& row : qAsConst(waiting)) {
                if (handedOn.contains(row.m_ID.toUInt()))
                    continue;
                handedOn.insert(row.m_ID.toUInt());
                auto* event = dynamic_cast<AEvent*>(
                    ASerializeFactory().deserializeFromByteArray(row.m_Event.toByteArray()));
                if (!event)
                    return false;
                event->setEventID(row.m_ID.toUInt());
                event->setSpaceID(1);
                queue.onNewEvent(event);
                more = true;
            }
            if (!idle())
                return false;
        }
        queue.shutDown();
        return true;
    }

    // The space as the disk and the rows have it, in the model's form, with
    // the rows nobody took up and the events this device would send.
    QStringList snapshot()
    {
        QStringList lines;
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString relative = QLatin1Char('/') + it.filePath().mid(root().size());
            if (relative.startsWith(QStringLiteral("/.korvalune")))
                continue;
            if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
                lines << QStringLiteral("disk ") + relative + QLatin1Char('/');
                continue;
            }
            QFile file(it.filePath());
            const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            lines << QStringLiteral("disk %1 %2 %3")
                         .arg(relative)
                         .arg(it.fileInfo().size())
                         .arg(CSyncReplayScript::digest(content));
        }
        // A version reads "V9 no=2 after=V5 size=800 archived".
        const QStringList rows = query(QStringLiteral(
            "SELECT CONCAT('row ', f.Path, f.Name, IF(f.Flags & 1, '/', ''), IF(f.Flags & 2, ' trashed', ''), "
            "IF(f.Flags & 1 AND f.CurrentVersionInFSID = 4294967295, ' onDisk', ''), "
            "IF(f.NameConfirmed <> 0, CONCAT(' nameConfirmed=', f.NameConfirmed), ''), "
            "IFNULL(CONCAT(' current=', cv.GlobalID), ''), IFNULL(CONCAT(' onDisk=', dv.GlobalID), ''), "
            "IFNULL(CONCAT(' versions=', (SELECT GROUP_CONCAT(CONCAT(v.GlobalID, ' no=', v.VersionNo, "
            "IFNULL(CONCAT(' after=', (SELECT GROUP_CONCAT(p.GlobalID ORDER BY p.ID) FROM kl2.tbl_parentversion pv "
            "JOIN kl2.tbl_version p ON p.ID = pv.ParentID WHERE pv.SpaceID = 1 AND pv.VersionID = v.ID)), ''), "
            "' size=', v.Size, IF(v.Flags & 8, ' archived', ''), IF(v.Flags & 2, ' deleted', '')) "
            "ORDER BY v.ID SEPARATOR ', ') FROM kl2.tbl_version v WHERE v.SpaceID = 1 AND v.FileID = f.ID)), '')) "
            "FROM kl2.tbl_file f LEFT JOIN kl2.tbl_version cv ON cv.ID = f.CurrentVersionID "
            "LEFT JOIN kl2.tbl_version dv ON dv.ID = f.CurrentVersionInFSID WHERE f.SpaceID = 1 AND f.ID > 1"));
        lines << rows;
        lines << query(QStringLiteral("SELECT CONCAT('waiting rows ', COUNT(*)) FROM kl2.tbl_eventin"));
        lines << query(QStringLiteral("SELECT CONCAT('outgoing rows ', COUNT(*)) FROM kl2.tbl_eventout"));
        lines.sort();
        return lines;
    }

    QStringList expected() const
    {
        QStringList lines;
        for (const QString& line : m_Script.expectedDisk())
            lines << QStringLiteral("disk ") + line;
        for (const QString& line : m_Script.expectedRows())
            lines << QStringLiteral("row ") + line;
        lines << QStringLiteral("waiting rows 0") << QStringLiteral("outgoing rows 0");
        lines.sort();
        return lines;
    }

    // One step of a hand-made stretch, one second after the one before.
    static CSyncReplayScript::TStep step(CSyncReplayScript::TKind kind, const QString& id, const QString& parentID,
                                         const QString& path, const QString& name)
    {
        static qint64 time = 1715000000000;
        CSyncReplayScript::TStep made;
        made.kind = kind;
        made.id = id;
        made.parentID = parentID;
        made.path = path;
        made.name = name;
        made.time = (time += 1000);
        return made;
    }

    // Folder "y" (XD1) and, in it, a.txt (XF2, version XV3) with its content.
    static QVector<CSyncReplayScript::TStep> folderWithFile(const QByteArray& content)
    {
        using S = CSyncReplayScript;
        QVector<S::TStep> steps;
        steps << step(S::eCreateFolder, "XD1", "ROOT1", "/", "y");
        S::TStep create = step(S::eCreateFile, "XF2", "XD1", "/y/", "a.txt");
        create.versionID = "XV3";
        create.content = content;
        steps << create;
        S::TStep arrived = create;
        arrived.kind = S::eContentArrived;
        steps << arrived;
        return steps;
    }

    // An empty space: no rows but its root, no entries but its meta folder.
    void resetSpace()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        QVERIFY(QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgIn")));
        QVERIFY(QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgOut")));
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags, CurrentVersionInFSID) VALUES "
            "(1, 1, '/', '', 'ROOT1', 1, 4294967295); "
            // This device is one of the local member's: the rows the
            // synchronizer stores for itself carry its id.
            "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'THISDEVICE')")));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = root();
        data.spaceKey = m_Key;
        CExternalSpaceController::instance()->setSpace(1, data);
        CFSSpaceObserver::instance()->removeSpace(1);
        CFSSpaceObserver::instance()->addSpace(1, root());
    }

    // The blobs of the steps' versions, as the downloads left them in the archive.
    void placeBlobs(const QVector<CSyncReplayScript::TStep>& steps)
    {
        for (const CSyncReplayScript::TStep& step : steps) {
            if (step.kind == CSyncReplayScript::eCreateFile || step.kind == CSyncReplayScript::eNewVersion)
                QVERIFY(placeBlob(step.versionID, step.content));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError()));
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("THISDEVICE"));
        placeBlobs(m_Script.steps());
        resetSpace();
    }

    void cleanupTestCase()
    {
        for (const QString& blob : qAsConst(m_Blobs))
            QFile::remove(blob);
        CFSSpaceObserver::instance()->removeSpace(1);
        m_Fixture.stop();
    }

    // The recorded stretch holds every kind of change, more than once, and
    // empty contents too.
    void sequenceCoversEveryKind()
    {
        QCOMPARE(m_Script.steps().size(), kStepCount);
        const QStringList counts = m_Script.kindCounts();
        QCOMPARE(counts.size(), int(CSyncReplayScript::eDeleteFolder) + 1);
        for (const QString& count : counts)
            QVERIFY2(count.section(QLatin1Char(' '), 1).toInt() >= 2, qPrintable(counts.join(QLatin1String(", "))));
        int emptyContents = 0;
        for (const CSyncReplayScript::TStep& step : m_Script.steps()) {
            if ((step.kind == CSyncReplayScript::eCreateFile || step.kind == CSyncReplayScript::eNewVersion)
                && step.content.isEmpty())
                ++emptyContents;
        }
        QVERIFY(emptyContents >= 2);
    }

    void replayEndsInTheModelsTree()
    {
        resetSpace();
        QVERIFY(replay(m_Script.steps()));
        const QStringList actual = snapshot();
        const QStringList wanted = expected();
        QVERIFY2(actual == wanted, qPrintable(reportDiff(lineDiff(wanted, actual))));
    }

    // The whole stretch again, as new rows (a log read again): each change
    // is found done.
    void secondReplayChangesNothing()
    {
        resetSpace();
        QVERIFY(replay(m_Script.steps()));
        const QStringList before = snapshot();
        QVERIFY(replay(m_Script.steps()));
        const QStringList after = snapshot();
        QVERIFY2(after == before, qPrintable(reportDiff(lineDiff(before, after))));
        QCOMPARE(AEvent::liveCount(), 0);
    }

    // Changes of two members that cross: one of them deleted a folder that
    // the other still used. The other's later change takes the item out of
    // that folder again, here as on the sender's device.
    void crossingChanges_data()
    {
        using S = CSyncReplayScript;
        QTest::addColumn<QVector<S::TStep>>("steps");
        QTest::addColumn<QStringList>("wanted");
        const QByteArray content = QByteArray("kept across crossing changes\n").repeated(40);
        const QString disk = QStringLiteral("disk /a.txt %1 %2").arg(content.size()).arg(S::digest(content));
        const QString file = QStringLiteral("row /a.txt current=XV3 onDisk=XV3 versions=XV3 no=1 size=%1 archived")
                                 .arg(content.size());

        // The sender moved folder x into y, not knowing y was deleted here,
        // and then back to the root.
        {
            QVector<S::TStep> steps;
            steps << step(S::eCreateFolder, "XD10", "ROOT1", "/", "x");
            QVector<S::TStep> inY = folderWithFile(content);
            steps << inY.at(0);
            S::TStep create = step(S::eCreateFile, "XF2", "XD10", "/x/", "a.txt");
            create.versionID = "XV3";
            create.content = content;
            S::TStep arrived = create;
            arrived.kind = S::eContentArrived;
            steps << create << arrived;
            steps << step(S::eDeleteFolder, "XD1", "ROOT1", "/", "y");
            S::TStep into = step(S::eMoveFolder, "XD10", "ROOT1", "/", "x");
            into.targetID = "XD1";
            into.targetPath = "/y/";
            into.below = QStringList{"XF2"};
            S::TStep back = step(S::eMoveFolder, "XD10", "XD1", "/y/", "x");
            back.targetID = "ROOT1";
            back.targetPath = "/";
            back.below = QStringList{"XF2"};
            steps << into << back;
            QStringList wanted{QStringLiteral("disk /x/"),
                               QStringLiteral("disk /x/a.txt %1 %2").arg(content.size()).arg(S::digest(content)),
                               QStringLiteral("row /x/ onDisk"),
                               QStringLiteral("row /x/a.txt current=XV3 onDisk=XV3 versions=XV3 no=1 size=%1 archived")
                                   .arg(content.size()),
                               QStringLiteral("row /y/ trashed")};
            QTest::newRow("folder moved out of a folder deleted here") << steps << wanted;
        }
        // The sender restored a.txt into y, not knowing y was deleted here,
        // and then moved it to the root. The sender has y live: it comes
        // back here with the restore and stays when a.txt leaves it.
        {
            QVector<S::TStep> steps = folderWithFile(content);
            steps << step(S::eDeleteFile, "XF2", "XD1", "/y/", "a.txt");
            steps << step(S::eDeleteFolder, "XD1", "ROOT1", "/", "y");
            S::TStep restore = step(S::eRecoverFile, "XF2", "XD1", "/y/", "a.txt");
            restore.targetID = "XD1";
            restore.targetPath = "/y/";
            restore.newName = "a.txt";
            S::TStep move = step(S::eMoveFile, "XF2", "XD1", "/y/", "a.txt");
            move.targetID = "ROOT1";
            move.targetPath = "/";
            steps << restore << move;
            QTest::newRow("file restored into a folder deleted here, then moved out")
                << steps
                << QStringList{disk, file, QStringLiteral("disk /y/"), QStringLiteral("row /y/ onDisk")};
        }
        // The same without the restore: a live file moved out again.
        {
            QVector<S::TStep> steps = folderWithFile(content);
            S::TStep move = step(S::eMoveFile, "XF2", "XD1", "/y/", "a.txt");
            move.targetID = "ROOT1";
            move.targetPath = "/";
            steps << step(S::eDeleteFolder, "XD1", "ROOT1", "/", "y");
            steps << move;
            QTest::newRow("file moved out of a folder deleted here")
                << steps << QStringList{disk, file, QStringLiteral("row /y/ trashed")};
        }
    }

    void crossingChanges()
    {
        QFETCH(QVector<CSyncReplayScript::TStep>, steps);
        QFETCH(QStringList, wanted);
        resetSpace();
        placeBlobs(steps);
        QVERIFY(replay(steps));
        wanted << QStringLiteral("waiting rows 0") << QStringLiteral("outgoing rows 0");
        wanted.sort();
        const QStringList actual = snapshot();
        QVERIFY2(actual == wanted, qPrintable(reportDiff(lineDiff(wanted, actual))));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerReplay)
#include "tst_CFSJobSynchronizerReplay.moc"
