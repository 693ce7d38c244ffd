#include <QtTest>

#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "archiver/CArchiveJob.h"
#include "watcher/CFSLayerFilters.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFSWatcherLinux.h"
#include "KL2Interfaces/IScanJobConsumer.h"
#include "threading/exceptions/CException.h"

class CFileSystemScanJob;

Q_DECLARE_METATYPE(QList<QStringList>)

namespace
{
constexpr quint32 kSpace = 21;

// One notification as a row gives it: "type path name [newPath newName]";
// "+1s" at the end dates it a second after now, so that an entry on disk
// counts as older than it, "-1s" a second before, so that it counts as new.
CFSNotification* notificationOf(const QStringList& fields)
{
    QDateTime time = QDateTime::currentDateTime().toUTC();
    QStringList parts = fields;
    if (parts.last() == QLatin1String("+1s") || parts.last() == QLatin1String("-1s")) {
        time = time.addSecs(parts.last().startsWith(QLatin1Char('+')) ? 1 : -1);
        parts.removeLast();
    }
    auto* n = new CFSNotification(CFSNotification::TNotificationType(parts.at(0).toInt()), parts.at(1), parts.at(2),
                                  kSpace, 17, time);
    if (parts.size() > 3) {
        n->setNewPath(parts.at(3));
        n->m_NewName = parts.value(4);
    }
    return n;
}
} // namespace

class tst_CFSWatcher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Space;
    CNameFilter m_Filter{{QStringLiteral("excluded.txt")}, CFSFilter::eWatcher};

    CWatcherSettings settings(qint32 mode) const
    {
        return CWatcherSettings(kSpace, "G21", m_Space.path(), m_Space.path() + QLatin1Char('/'), QByteArray(), 51,
                                mode);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(m_Space.path()).mkpath(QStringLiteral("b")));
        QVERIFY(QDir(m_Space.path()).mkpath(QStringLiteral("old")));
        for (const char* name : {"b/f", "b/g"}) {
            QFile file(m_Space.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        CFSLayerFilters::setSpaceFilter(kSpace, &m_Filter);
    }

    void cleanupTestCase()
    {
        CFSLayerFilters::setSpaceFilter(kSpace, nullptr);
        QCOMPARE(CFSNotification::liveCount(), 0);
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
    }

    void defaults()
    {
        CFSWatcherLinux watcher(nullptr, nullptr);
        QCOMPARE(watcher.getSpaceID(), 0u);
        QVERIFY(watcher.getWatchPath().isEmpty());
        QVERIFY(!watcher.getSpaceFilter());
        QVERIFY(watcher.canWatch());
        watcher.setWatcherSettings(settings(0));
        QCOMPARE(watcher.getSpaceFilter(), &m_Filter);
        watcher.releaseResources();
        QVERIFY(!watcher.getSpaceFilter());
    }

    void notifications_data()
    {
        QTest::addColumn<QList<QStringList>>("input");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QString>("logged");
        QTest::newRow("file moved to an older entry")
            << QList<QStringList>{{"10", "/a/", "f"}, {"8", "/b/", "f", "+1s"}}
            << QStringList{"MoveFile /a/f -> /b/f"} << "found:";
        QTest::newRow("file moved and renamed")
            << QList<QStringList>{{"10", "/a/", "x.txt"}, {"8", "/b/", "g", "+1s"}}
            << QStringList{"MoveAndRenameFile /a/x.txt -> /b/g"} << "found:";
        QTest::newRow("created entry is new: no move")
            << QList<QStringList>{{"10", "/a/", "f"}, {"8", "/b/", "f", "-1s"}}
            << QStringList{"DeleteFile /a/f", "CreateFile /b/f"} << "";
        QTest::newRow("same folder: no move")
            << QList<QStringList>{{"10", "/b/", "x"}, {"8", "/b/", "f", "+1s"}}
            << QStringList{"DeleteFile /b/x", "CreateFile /b/f"} << "";
        QTest::newRow("repeat dropped")
            << QList<QStringList>{{"9", "/b/", "f"}, {"9", "/b/", "f"}} << QStringList{"ModifyFile /b/f"}
            << "found equal:";
        QTest::newRow("directory moved")
            << QList<QStringList>{{"4", "/a/", "old"}, {"1", "/", "old", "+1s"}}
            << QStringList{"MoveDirectory /a/old -> /old"} << "found:";
        QTest::newRow("directory that existed is moved in")
            << QList<QStringList>{{"1", "/", "b", "+1s"}} << QStringList{"CreateMovedDirectory /b"}
            << "found eCreateMovedDirectory !!!";
        QTest::newRow("created directory behind another change keeps its type")
            << QList<QStringList>{{"9", "/b/", "f"}, {"1", "/", "b", "+1s"}}
            << QStringList{"ModifyFile /b/f", "CreateDirectory /b"} << "";
        QTest::newRow("modified directory") << QList<QStringList>{{"3", "/", "b"}} << QStringList{}
                                            << "Unknown notification received ...";
        QTest::newRow("invalid type") << QList<QStringList>{{"0", "/", "b"}} << QStringList{}
                                      << "Invalid notification received ...";
        QTest::newRow("rename to an excluded name")
            << QList<QStringList>{{"11", "/b/", "f", "/b/", "excluded.txt"}} << QStringList{} << "";
        QTest::newRow("rename from an excluded name")
            << QList<QStringList>{{"11", "/b/", "excluded.txt", "/b/", "f"}} << QStringList{} << "";
        QTest::newRow("excluded file") << QList<QStringList>{{"8", "/b/", "excluded.txt"}} << QStringList{} << "";
    }

    void notifications()
    {
        QFETCH(QList<QStringList>, input);
        QFETCH(QStringList, emitted);
        QFETCH(QString, logged);
        CMessageCapture capture;
        CFSWatcherLinux watcher(nullptr, nullptr);
        watcher.setWatcherSettings(settings(0));
        CNotificationRecorder recorder;
        QVERIFY(static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&recorder));
        for (const QStringList& fields : input)
            watcher.preoptimize(notificationOf(fields));
        watcher.flushCache();
        QCOMPARE(recorder.changes(), emitted);
        if (!logged.isEmpty())
            QVERIFY2(capture.contains(logged), qPrintable(capture.messages().join('\n')));
        QCOMPARE(CFSNotification::liveCount(), 0);
    }

    void repeatKeepsTheLaterTime()
    {
        CFSWatcherLinux watcher(nullptr, nullptr);
        watcher.setWatcherSettings(settings(0));
        CNotificationRecorder recorder;
        static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&recorder);
        CFSNotification* first = notificationOf({"9", "/b/", "f"});
        first->m_TimeStamp = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        QVERIFY(!watcher.preoptimize(first));
        QVERIFY(watcher.preoptimize(notificationOf({"9", "/b/", "f"})));
        watcher.flushCache();
        QCOMPARE(recorder.count(), 1);
        QVERIFY(!recorder.texts().first().contains(QStringLiteral("2020")));
    }

    void nullKeepsTheCache()
    {
        CFSWatcherLinux watcher(nullptr, nullptr);
        watcher.setWatcherSettings(settings(0));
        CNotificationRecorder recorder;
        static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&recorder);
        watcher.preoptimize(notificationOf({"9", "/b/", "f"}));
        QVERIFY(!watcher.preoptimize(nullptr));
        QCOMPARE(recorder.count(), 0);
        watcher.flushCache();
        watcher.flushCache();
        QCOMPARE(recorder.count(), 1);
    }

    void archiveJobs_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("job");
        QTest::newRow("1") << QStringList{"1", "/a/", "d"} << "CreateDirectory  -> /a/d";
        QTest::newRow("2") << QStringList{"2", "/a/", "d"} << "CreateMovedDirectory  -> /a/d";
        QTest::newRow("4") << QStringList{"4", "/a/", "d"} << "DeleteDirectory /a/d -> ";
        QTest::newRow("5") << QStringList{"5", "/a/", "d", "/a/", "e"} << "RenameDirectory /a/d -> /a/e";
        QTest::newRow("6") << QStringList{"6", "/a/", "d", "/b/", ""} << "MoveDirectory /a/d -> /b/d";
        QTest::newRow("7") << QStringList{"7", "/a/", "d", "/b/", "e"} << "MoveAndRenameDirectory /a/d -> /b/e";
        QTest::newRow("8") << QStringList{"8", "/a/", "f"} << "CreateFile  -> /a/f";
        QTest::newRow("9") << QStringList{"9", "/a/", "f"} << "ModifyFile /a/f -> /a/f";
        QTest::newRow("10") << QStringList{"10", "/a/", "f"} << "DeleteFile /a/f -> ";
        QTest::newRow("11") << QStringList{"11", "/a/", "f", "/a/", "g"} << "RenameFile /a/f -> /a/g";
        QTest::newRow("12") << QStringList{"12", "/a/", "f", "/b/", ""} << "MoveFile /a/f -> /b/f";
        QTest::newRow("13") << QStringList{"13", "/a/", "f", "/b/", "g"} << "MoveAndRenameFile /a/f -> /b/g";
    }

    void archiveJobs()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, job);
        CMessageCapture capture;
        CFSWatcherLinux watcher(nullptr, nullptr);
        watcher.setWatcherSettings(settings(1));
        CArchiveJobRecorder recorder;
        QVERIFY(static_cast<IArchiveJobProducer&>(watcher).connectConsumer(&recorder));
        watcher.signalNotification(notificationOf(fields));
        QCOMPARE(recorder.jobs(), QStringList{job});
        const CArchiveJob* made = recorder.copies().first();
        QCOMPARE(made->getCreator(), 2u);
        QCOMPARE(made->getSpaceID(), kSpace);
        QCOMPARE(made->getSourceFSID() + made->getTargetFSID() > 0, true);
        if (fields.first() == QLatin1String("8") || fields.first() == QLatin1String("9"))
            QCOMPARE(made->getSize(), qint64(-1));
        if (fields.first() == QLatin1String("2"))
            QVERIFY(capture.contains(QStringLiteral("found directory moved into space ...")));
    }

    void receiversShareOneCopy_data()
    {
        QTest::addColumn<int>("receivers");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }

    void receiversShareOneCopy()
    {
        QFETCH(int, receivers);
        CFSWatcherLinux watcher(nullptr, nullptr);
        watcher.setWatcherSettings(settings(0));
        CNotificationRecorder first;
        CNotificationRecorder second;
        if (receivers > 0)
            static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&first);
        if (receivers > 1)
            static_cast<IFSNotificationProducer&>(watcher).connectConsumer(&second);
        watcher.signalNotification(notificationOf({"8", "/a/", "f"}));
        QCOMPARE(first.count() + second.count(), receivers);
        QCOMPARE(CFSNotification::liveCount(), 0);
    }

    void noScanJobSignal()
    {
        CFSWatcherLinux watcher(nullptr, nullptr);
        QObject consumerObject;
        struct TScanConsumer : IScanJobConsumer
        {
            QObject* object;
            void onNewFileSystemScanJob(CFileSystemScanJob*) override {}
            QObject* getQObject() override { return object; }
        } consumer;
        consumer.object = &consumerObject;
        bool thrown = false;
        try {
            static_cast<IScanJobProducer&>(watcher).connectConsumer(&consumer);
        } catch (CException* exception) {
            thrown = QByteArray(exception->what()).contains("connres");
            delete exception;
        }
        QVERIFY(thrown);
    }
};

QTEST_GUILESS_MAIN(tst_CFSWatcher)
#include "tst_CFSWatcher.moc"
