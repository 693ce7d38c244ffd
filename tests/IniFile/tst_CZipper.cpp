#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "IniFile/CZipWorkerThread.h"
#include "IniFile/CZipper.h"
#include "IniFile/CZipperThread.h"

namespace
{
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray noise(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 77;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

// What python's zipfile reads in an archive: names with sizes, after a CRC test.
QJsonObject inspectZip(const QString& archive)
{
    const CToolProcess::TResult result = CToolProcess::pythonCode(
        QStringLiteral("import sys,json,zipfile\n"
                       "z=zipfile.ZipFile(sys.argv[1])\n"
                       "print(json.dumps({'bad': z.testzip(), 'names': z.namelist(),"
                       " 'sizes': [i.file_size for i in z.infolist()]}))"),
        {archive});
    if (!result.ok)
        qWarning() << "zipfile failed:" << result.errors;
    return QJsonDocument::fromJson(result.output).object();
}

QStringList names(const QJsonObject& zip)
{
    QStringList result;
    for (const QJsonValue name : zip.value(QStringLiteral("names")).toArray())
        result << name.toString();
    return result;
}

// An archive made by python's zipfile with the given entries (name, text).
bool makeZip(const QString& archive, const QStringList& entries)
{
    const CToolProcess::TResult result = CToolProcess::pythonCode(
        QStringLiteral("import sys,zipfile\n"
                       "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                       "for e in sys.argv[2:]:\n"
                       "  n,_,t=e.partition('=')\n"
                       "  z.writestr(n,t)\n"
                       "z.close()"),
        QStringList{archive} + entries);
    return result.ok;
}

struct TProgress
{
    quint32 total;
    quint32 index;
    qint64 bytes;
    QString name;
};

QList<TProgress> progress(const QSignalSpy& spy)
{
    QList<TProgress> result;
    for (const QList<QVariant>& args : spy)
        result << TProgress{args.at(0).toUInt(), args.at(1).toUInt(), args.at(2).toLongLong(), args.at(3).toString()};
    return result;
}
} // namespace

class tst_CZipper : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    int m_Count = 0;

    // A fresh folder for each case.
    QString folder()
    {
        const QString path = m_Dir.filePath(QString::number(++m_Count));
        QDir().mkpath(path);
        return path;
    }

    QString makeTree()
    {
        const QString root = folder() + QStringLiteral("/a");
        writeFile(root + QStringLiteral("/x"), QByteArray(10, 'x'));
        QDir().mkpath(root + QStringLiteral("/e"));
        writeFile(root + QStringLiteral("/s/y"), QByteArray(5, 'y'));
        return root;
    }

private slots:
    void zipsFolderTree()
    {
        const QString root = makeTree();
        const QString archive = QFileInfo(root).absolutePath() + QStringLiteral("/a.zip");
        CZipper zipper;
        QSignalSpy started(&zipper, &CZipper::zipStarted);
        QSignalSpy finished(&zipper, &CZipper::zipFinished);
        QSignalSpy errors(&zipper, &CZipper::error);
        QSignalSpy spy(&zipper, &CZipper::zipProgress);
        QVERIFY(zipper.zip(root, archive, false));
        QCOMPARE(started.size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(errors.size(), 0);

        // Folders first, then the other entries, each in walk order.
        const QList<TProgress> steps = progress(spy);
        QCOMPARE(steps.size(), 4);
        QMap<QString, TProgress> byName;
        for (int i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps.at(i).total, 4u);
            QCOMPARE(steps.at(i).index, quint32(i + 1));
            byName.insert(steps.at(i).name, steps.at(i));
        }
        QCOMPARE(QSet<QString>({steps.at(0).name, steps.at(1).name}), QSet<QString>({"e", "s"}));
        QCOMPARE(byName.value(QStringLiteral("e")).bytes, qint64(0));
        QCOMPARE(byName.value(QStringLiteral("x")).bytes, qint64(10));
        QCOMPARE(byName.value(QStringLiteral("y")).bytes, qint64(5));

        const QJsonObject zip = inspectZip(archive);
        QVERIFY(zip.value(QStringLiteral("bad")).isNull());
        QStringList entries = names(zip);
        entries.sort();
        QCOMPARE(entries, QStringList({"e/", "s/", "s/y", "x"}));

        // Unzipping restores the tree byte for byte.
        const QString out = folder();
        QSignalSpy unzipSpy(&zipper, &CZipper::unzipProgress);
        QVERIFY(zipper.unzip(archive, out));
        QCOMPARE(unzipSpy.size(), 4);
        QCOMPARE(readFile(out + QStringLiteral("/x")), QByteArray(10, 'x'));
        QCOMPARE(readFile(out + QStringLiteral("/s/y")), QByteArray(5, 'y'));
        QVERIFY(QFileInfo(out + QStringLiteral("/e")).isDir());
    }

    void zipsSingleFileAndTrailingSlash()
    {
        const QString root = makeTree();
        CZipper zipper;
        QSignalSpy spy(&zipper, &CZipper::zipProgress);
        const QString single = folder() + QStringLiteral("/single.zip");
        QVERIFY(zipper.zip(root + QStringLiteral("/s/y"), single, false));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), 1u);
        QCOMPARE(spy.at(0).at(1).toUInt(), 1u);
        QCOMPARE(names(inspectZip(single)), QStringList{QStringLiteral("y")});

        const QString slashed = folder() + QStringLiteral("/slashed.zip");
        QVERIFY(zipper.zip(root + QLatin1Char('/'), slashed, false));
        QCOMPARE(names(inspectZip(slashed)).size(), 4);
    }

    void refusedTargetsAndSources()
    {
        const QString root = makeTree();
        const QString existing = folder() + QStringLiteral("/existing.zip");
        CZipper zipper;
        QVERIFY(zipper.zip(root, existing, false));
        const QByteArray before = readFile(existing);
        QSignalSpy errors(&zipper, &CZipper::error);
        QVERIFY(!zipper.zip(root, existing, false));
        QCOMPARE(readFile(existing), before);
        QVERIFY(!zipper.zip(root, folder() + QStringLiteral("/missing.zip"), true));
        QVERIFY(!zipper.zip(QStringLiteral("/"), folder() + QStringLiteral("/root.zip"), false));
        QVERIFY(!zipper.zip(root + QStringLiteral("/none"), folder() + QStringLiteral("/none.zip"), false));
        QVERIFY(!zipper.zip(root, folder(), true));
        QCOMPARE(errors.size(), 5);
        for (const QList<QVariant>& args : errors)
            QCOMPARE(args.at(0).toUInt(), 0u);
    }

    void appendAddsEntries()
    {
        const QString root = makeTree();
        const QString archive = folder() + QStringLiteral("/support.zip");
        CZipper zipper;
        QVERIFY(zipper.zip(root + QStringLiteral("/x"), archive, false));
        QVERIFY(zipper.zip(root + QStringLiteral("/s"), archive, true));
        QStringList entries = names(inspectZip(archive));
        entries.sort();
        QCOMPARE(entries, QStringList({"x", "y"}));
    }

    void abortBeforeZip()
    {
        const QString root = makeTree();
        CZipper zipper;
        zipper.abort();
        CMessageCapture capture;
        QSignalSpy started(&zipper, &CZipper::zipStarted);
        QVERIFY(!zipper.zip(root, folder() + QStringLiteral("/aborted.zip"), false));
        QVERIFY(capture.contains(QStringLiteral("aborting ...")));
        QCOMPARE(started.size(), 0);
        QVERIFY(!zipper.isAborted());
    }

    // An abort between entries ends with a valid, shorter archive, the
    // "aborting ..." line, zipFinished, and a false result.
    void abortBetweenEntries()
    {
        const QString root = folder() + QStringLiteral("/five");
        for (int i = 1; i <= 5; ++i)
            QVERIFY(writeFile(root + QStringLiteral("/f%1").arg(i), QByteArray(100 * i, 'f')));
        const QString archive = folder() + QStringLiteral("/five.zip");
        CZipper zipper;
        QSignalSpy finished(&zipper, &CZipper::zipFinished);
        connect(&zipper, &CZipper::zipProgress, &zipper, [&zipper](quint32, quint32 index, qint64, const QString&) {
            if (index == 2)
                zipper.abort();
        });
        CMessageCapture capture;
        QVERIFY(!zipper.zip(root, archive, false));
        QVERIFY(capture.contains(QStringLiteral("aborting ...")));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!zipper.isAborted());
        const QJsonObject zip = inspectZip(archive);
        QVERIFY(zip.value(QStringLiteral("bad")).isNull());
        QCOMPARE(names(zip).size(), 2);
    }

    // An abort from another thread during a large file stops within a chunk:
    // the archive stays valid and the result is false.
    void abortDuringLargeFile()
    {
        const QString root = folder() + QStringLiteral("/large");
        const QByteArray data = noise(24 * 1024 * 1024);
        QVERIFY(writeFile(root + QStringLiteral("/big"), data));
        const QString archive = folder() + QStringLiteral("/large.zip");
        CZipper zipper;
        QSignalSpy started(&zipper, &CZipper::zipStarted);
        QSignalSpy finished(&zipper, &CZipper::zipFinished);
        bool result = true;
        QThread* worker = QThread::create([&] { result = zipper.zip(root, archive, false); });
        worker->start();
        QVERIFY(started.wait(10000) || started.size() == 1);
        zipper.abort();
        QVERIFY(worker->wait(30000));
        delete worker;
        QVERIFY(!result);
        QCOMPARE(finished.size(), 1);
        const QJsonObject zip = inspectZip(archive);
        QVERIFY(zip.value(QStringLiteral("bad")).isNull());
        const QJsonArray sizes = zip.value(QStringLiteral("sizes")).toArray();
        QVERIFY(sizes.size() <= 1);
        if (!sizes.isEmpty())
            QVERIFY(sizes.at(0).toInt() < data.size());
    }

    void unzipsIntoMissingFolder()
    {
        const QString archive = folder() + QStringLiteral("/made.zip");
        QVERIFY(makeZip(archive, {QStringLiteral("a/="), QStringLiteral("a/b.txt=hello")}));
        const QString target = folder() + QStringLiteral("/new/target");
        CZipper zipper;
        QSignalSpy spy(&zipper, &CZipper::unzipProgress);
        QVERIFY(zipper.unzip(archive, target));
        QCOMPARE(readFile(target + QStringLiteral("/a/b.txt")), QByteArray("hello"));
        const QList<TProgress> steps = progress(spy);
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).index, 1u);
        QCOMPARE(steps.at(1).index, 2u);
        QCOMPARE(steps.at(1).total, 2u);
        QCOMPARE(steps.at(1).bytes, qint64(5));

        QVERIFY(writeFile(target + QStringLiteral("/a/b.txt"), "an older and longer content"));
        QVERIFY(zipper.unzip(archive, target));
        QCOMPARE(readFile(target + QStringLiteral("/a/b.txt")), QByteArray("hello"));
    }

    // No entry is written outside the target folder, whatever its name says.
    void entriesCannotLeaveTarget_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("outsideFile");
        QTest::newRow("parent component") << QStringLiteral("../evil.txt") << QStringLiteral("evil.txt");
        QTest::newRow("deeper parent") << QStringLiteral("a/../../evil2.txt") << QStringLiteral("evil2.txt");
        QTest::newRow("through a link") << QStringLiteral("link/evil3.txt") << QStringLiteral("outside/evil3.txt");
    }

    void entriesCannotLeaveTarget()
    {
        QFETCH(QString, entry);
        QFETCH(QString, outsideFile);
        const QString base = folder();
        const QString target = base + QStringLiteral("/target");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/outside")));
        QVERIFY(QFile::link(base + QStringLiteral("/outside"), target + QStringLiteral("/link")));
        const QString archive = base + QStringLiteral("/evil.zip");
        QVERIFY(makeZip(archive, {entry + QStringLiteral("=payload")}));
        CZipper zipper;
        QSignalSpy errors(&zipper, &CZipper::error);
        CMessageCapture capture;
        QVERIFY(!zipper.unzip(archive, target));
        QCOMPARE(errors.size(), 1);
        QVERIFY(capture.contains(QStringLiteral("failed to create target:")));
        QVERIFY(!QFileInfo::exists(base + QLatin1Char('/') + outsideFile));
    }

    void damagedArchiveFails()
    {
        const QString base = folder();
        const QString archive = base + QStringLiteral("/damaged.zip");
        QVERIFY(makeZip(archive, {QStringLiteral("data.txt=") + QString(2000, QLatin1Char('q'))}));
        QByteArray bytes = readFile(archive);
        // Change a byte of the compressed data, after the 30-byte local header and the name.
        bytes[30 + 8 + 3] = static_cast<char>(bytes.at(30 + 8 + 3) ^ 0x21);
        QVERIFY(writeFile(archive, bytes));
        CZipper zipper;
        QSignalSpy errors(&zipper, &CZipper::error);
        CMessageCapture capture;
        QVERIFY(!zipper.unzip(archive, base + QStringLiteral("/out")));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!zipper.unzip(base + QStringLiteral("/missing.zip"), base + QStringLiteral("/out")));
    }

    void abortBeforeUnzip()
    {
        const QString archive = folder() + QStringLiteral("/made.zip");
        QVERIFY(makeZip(archive, {QStringLiteral("f.txt=1")}));
        CZipper zipper;
        zipper.abort();
        QSignalSpy finished(&zipper, &CZipper::unzipFinished);
        CMessageCapture capture;
        const QString target = folder();
        QVERIFY(!zipper.unzip(archive, target));
        QVERIFY(capture.contains(QStringLiteral("aborting ...")));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/f.txt")));
        QVERIFY(!zipper.isAborted());
    }

    void jobQueue()
    {
        CZipper zipper;
        QVERIFY(zipper.addZipJob(QStringLiteral("/src"), QStringLiteral("/t1.zip")));
        CMessageCapture capture;
        QVERIFY(!zipper.addZipJob(QStringLiteral("/src"), QStringLiteral("/t1.zip")));
        QVERIFY(capture.contains(QStringLiteral("job already exists: \"/src\" \"/t1.zip\"")));
        QVERIFY(zipper.addZipJob(QStringLiteral("/src"), QStringLiteral("/t2.zip")));
        QCOMPARE(zipper.getZipJobs().value(QStringLiteral("/src")), QStringLiteral("/t2.zip"));
        QVERIFY(!zipper.removeZipJob(QStringLiteral("/src"), QStringLiteral("/t1.zip")));
        QVERIFY(zipper.removeZipJob(QStringLiteral("/src"), QStringLiteral("/t2.zip")));
        QVERIFY(zipper.getZipJobs().isEmpty());
    }

    void processingJobs()
    {
        CZipper zipper;
        QSignalSpy started(&zipper, &CZipper::jobsStarted);
        QSignalSpy finished(&zipper, &CZipper::jobsFinished);
        CMessageCapture capture;
        zipper.processZipJobs();
        QCOMPARE(started.size(), 1);
        QCOMPARE(finished.size(), 1);
        QVERIFY(capture.contains(QStringLiteral("nothing to do ..")));

        const QString root = makeTree();
        const QString archive = folder() + QStringLiteral("/job.zip");
        QVERIFY(zipper.addZipJob(root + QStringLiteral("/gone"), archive + QStringLiteral(".gone")));
        QVERIFY(zipper.addZipJob(root, archive));
        zipper.processZipJobs();
        QCOMPARE(finished.size(), 2);
        QVERIFY(!QFileInfo::exists(archive + QStringLiteral(".gone")));
        QCOMPARE(names(inspectZip(archive)).size(), 4);
        // Zipped jobs leave the queue, so a second run adds nothing twice.
        QVERIFY(zipper.getZipJobs().isEmpty());
    }

    void workerThreadRunsQueue()
    {
        const QString root = makeTree();
        const QString archive = folder() + QStringLiteral("/worker.zip");
        CZipper* zipper = new CZipper;
        QVERIFY(zipper->addZipJob(root, archive));
        QSignalSpy finished(zipper, &CZipper::jobsFinished);
        CZipWorkerThread thread;
        QSignalSpy threadDone(&thread, &CBasicThread::threadFinished);
        QVERIFY(thread.startThread(zipper));
        QVERIFY(threadDone.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(names(inspectZip(archive)).size(), 4);
        delete zipper;
    }

    void zipperThreadEventLoop()
    {
        const QString root = makeTree();
        const QString archive = folder() + QStringLiteral("/loop.zip");
        CZipper* zipper = new CZipper;
        QVERIFY(zipper->addZipJob(root, archive));
        QSignalSpy finished(zipper, &CZipper::jobsFinished);
        CZipperThread thread;
        QVERIFY(thread.startThread(zipper));
        QTRY_COMPARE(zipper->thread(), static_cast<QThread*>(&thread));
        QVERIFY(QMetaObject::invokeMethod(zipper, "processZipJobs", Qt::QueuedConnection));
        QVERIFY(finished.wait(10000));
        QCOMPARE(names(inspectZip(archive)).size(), 4);
        thread.exitThread(0, 5000, true);
        delete zipper;
    }
};

QTEST_GUILESS_MAIN(tst_CZipper)
#include "tst_CZipper.moc"
