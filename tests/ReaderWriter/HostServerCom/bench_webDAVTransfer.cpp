// Throughput of the WebDAV depot against a real WebDAV server on loopback,
// beside curl against the same server in the same run: many small blobs
// (files per second, curl PUTs over one kept-alive connection) and one large
// blob (MB/s, curl -T). Beside both it times the same uploads as single PUTs
// through the request object alone, which tells the cost of one request of
// ours from the cost of the whole chain of requests a blob takes, and each
// other request of the chain from us and from curl. The small blobs also go
// through as many engines at once as the transfer side has connection slots,
// once with an engine per blob as every transfer makes one. Prints figures;
// asserts only that the bytes arrive and come back identical.
//
//   KL_BENCH_WEBDAV_FILES  number of small blobs (default 1000)
//   KL_BENCH_WEBDAV_KB     size of a small blob in KB (default 100)
//   KL_BENCH_WEBDAV_MB     size of the large blob in MB (default 200)
//   KL_BENCH_WEBDAV_ENGINES  engines at once for the small blobs (default: the
//                          transfer side's connection slots)
//   KL_BENCH_WEBDAV_LOG    set: the log lines of the requests are shown
#include <QtTest>

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <vector>

#include "CBenchSize.h"
#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"

namespace
{
qint64 setting(const char* name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

bool writeRandom(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const int n = int(qMin<qint64>(chunk.size(), size - done));
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

QByteArray sha1(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// Runs the event loop until the request ends: a polling wait would measure
// its own pauses.
bool runUntilFinished(CWebDAV2& engine)
{
    bool error = true;
    QEventLoop loop;
    QObject::connect(&engine, &CWebDAV2::requestFinished, &loop, [&](bool failed) {
        error = failed;
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return !error;
}

// One request through the request object alone, over its kept-alive
// connection; the credentials are answered once per connection, so a caller
// warms the connection up first.
template <typename Send>
bool requestAlone(CWebDAVImpl& request, const QUrl& target, Send send)
{
    bool error = true;
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&request, &CWebDAVImpl::requestFinished, &loop, [&](bool failed) {
            error = failed;
            loop.quit();
        });
    request.setRequestURL(target);
    request.setCredentials(QString::fromLatin1(CApacheDavServer::kUser), QString::fromLatin1(CApacheDavServer::kPassword));
    send();
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(done);
    return !error;
}

bool putAlone(CWebDAVImpl& request, QIODevice* source, const QUrl& target)
{
    return requestAlone(request, target, [&] { request.put(source, true); })
           && request.getHttpStatusCode() >= 200 && request.getHttpStatusCode() <= 299;
}

bool warmUp(CWebDAVImpl& request, const QUrl& folder)
{
    return requestAlone(request, folder, [&] { request.propfind(); });
}

double perSecond(double amount, qint64 milliseconds)
{
    return milliseconds <= 0 ? 0.0 : amount / (double(milliseconds) / 1000.0);
}

// Uploads every file as a blob through `engines` engines at once, each taking
// the next file as soon as its request has ended: the way the transfer side
// keeps its connection slots busy. With enginePerBlob every blob gets an
// engine of its own, as every transfer of the transfer side does. Answers
// the milliseconds taken, or -1.
qint64 uploadThroughEngines(int engines, const QStringList& paths, const std::function<CTransferUrl2(int)>& target,
                            bool enginePerBlob)
{
    std::vector<std::unique_ptr<CWebDAV2>> running(static_cast<size_t>(engines));
    std::vector<std::unique_ptr<QFile>> sources(static_cast<size_t>(engines));
    int next = 0;
    int active = 0;
    bool failed = false;
    QEventLoop loop;
    std::function<bool(int)> startNext;
    const auto makeEngine = [&](int engine) {
        if (running[size_t(engine)])
            running[size_t(engine)].release()->deleteLater();
        running[size_t(engine)].reset(new CWebDAV2());
        QObject::connect(running[size_t(engine)].get(), &CWebDAV2::requestFinished, &loop, [&, engine](bool error) {
            --active;
            failed = failed || error;
            if (!startNext(engine) && active == 0)
                loop.quit();
        });
    };
    startNext = [&](int engine) {
        if (next >= paths.size() || failed)
            return false;
        if (!running[size_t(engine)] || enginePerBlob)
            makeEngine(engine);
        sources[size_t(engine)].reset(new QFile(paths.at(next)));
        if (!sources[size_t(engine)]->open(QIODevice::ReadOnly))
            return false;
        running[size_t(engine)]->uploadBlob(sources[size_t(engine)].get(), target(next));
        ++next;
        ++active;
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < engines; ++i)
        startNext(i);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return failed || next < paths.size() || active != 0 ? -1 : clock.elapsed();
}

bool runCurl(const QStringList& arguments, QString* output)
{
    QProcess curl;
    curl.setProcessChannelMode(QProcess::MergedChannels);
    curl.start(QStringLiteral("curl"), arguments);
    const bool ok = curl.waitForFinished(600000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    *output = QString::fromLocal8Bit(curl.readAll());
    return ok;
}
} // namespace

class bench_webDAVTransfer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CApacheDavServer m_Server;

    // The machine's disk is shared: what a figure no longer needs goes at once.
    void dropOnServer(const QString& relative) const
    {
        const QString path = QDir(m_Server.documentRoot()).filePath(relative);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }

    CTransferUrl2 url(const QString& relative) const
    {
        CTransferUrl2 url;
        url.setUrl(m_Server.depotUrl(relative));
        return url;
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 60000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/curl")));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/small")));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/large")));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/alone")));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/parallel")));
    }

    void manySmallBlobs()
    {
        const int files = int(setting("KL_BENCH_WEBDAV_FILES", CBenchSize::pick(1000, 20)));
        const qint64 size = setting("KL_BENCH_WEBDAV_KB", CBenchSize::pick(100, 10)) * 1000;
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            paths << m_Local.filePath(QStringLiteral("small%1").arg(i));
            QVERIFY(writeRandom(paths.last(), size));
        }
        QScopedPointer<CMessageCapture> quiet(qEnvironmentVariableIsSet("KL_BENCH_WEBDAV_LOG") ? nullptr
                                                                                      : new CMessageCapture());
        CWebDAV2 engine;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < files; ++i) {
            QFile source(paths.at(i));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString id = QStringLiteral("0123456789ABCDEF%1").arg(i, 16, 10, QLatin1Char('0'));
            engine.uploadBlob(&source, url(QStringLiteral("bench/small/data/%1/%2").arg(id.mid(16, 3), id)));
            QVERIFY2(runUntilFinished(engine), qPrintable(QString::number(i)));
        }
        const qint64 ours = clock.elapsed();
        const QString last = QStringLiteral("0123456789ABCDEF%1").arg(files - 1, 16, 10, QLatin1Char('0'));
        QCOMPARE(m_Server.readFile(QStringLiteral("bench/small/data/%1/%2").arg(last.mid(16, 3), last)).size(),
                 int(size));
        dropOnServer(QStringLiteral("bench/small"));

        // The transfer side runs as many uploads at once as it has connection
        // slots; the same blobs through that many engines at once.
        CSlotManager::instance()->setMaxSlots(CIniFileSettings::instance()->getPorts());
        const int engines = int(setting("KL_BENCH_WEBDAV_ENGINES", CSlotManager::instance()->getFreeSlotCount()));
        const qint64 parallel = uploadThroughEngines(engines, paths, [&](int i) {
            const QString id = QStringLiteral("0123456789ABCDEF%1").arg(i, 16, 10, QLatin1Char('0'));
            return url(QStringLiteral("bench/parallel/data/%1/%2").arg(id.mid(16, 3), id));
        }, false);
        QVERIFY(parallel >= 0);
        QCOMPARE(m_Server.readFile(QStringLiteral("bench/parallel/data/%1/%2").arg(last.mid(16, 3), last)).size(),
                 int(size));
        dropOnServer(QStringLiteral("bench/parallel/data"));
        const qint64 fresh = uploadThroughEngines(engines, paths, [&](int i) {
            const QString id = QStringLiteral("0123456789ABCDEF%1").arg(i, 16, 10, QLatin1Char('0'));
            return url(QStringLiteral("bench/parallel/data/%1/%2").arg(id.mid(16, 3), id));
        }, true);
        QVERIFY(fresh >= 0);
        QCOMPARE(m_Server.readFile(QStringLiteral("bench/parallel/data/%1/%2").arg(last.mid(16, 3), last)).size(),
                 int(size));
        dropOnServer(QStringLiteral("bench/parallel/data"));

        QFile config(m_Local.filePath(QStringLiteral("curl.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        for (int i = 0; i < files; ++i) {
            config.write(QStringLiteral("upload-file = \"%1\"\nurl = \"%2\"\n")
                             .arg(paths.at(i), m_Server.httpUrl(QStringLiteral("bench/curl/s%1").arg(i), false, false)
                                                   .toString())
                             .toUtf8());
        }
        config.close();
        clock.restart();
        QString output;
        QVERIFY2(runCurl({"-s", "-S", "-f", "-o", "/dev/null", "-u",
                          QStringLiteral("%1:%2").arg(CApacheDavServer::kUser, CApacheDavServer::kPassword), "-K",
                          config.fileName()},
                         &output),
                 qPrintable(output));
        const qint64 theirs = clock.elapsed();
        dropOnServer(QStringLiteral("bench/curl"));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/curl")));

        qint64 alone = 0;
        QStringList steps;
        QStringList curlSteps;
        {
            CWebDAVImpl request;
            QVERIFY(warmUp(request, m_Server.httpUrl(QStringLiteral("bench/alone/"), false, false)));
            clock.restart();
            for (int i = 0; i < files; ++i) {
                QFile source(paths.at(i));
                QVERIFY(source.open(QIODevice::ReadOnly));
                QVERIFY2(putAlone(request, &source,
                                  m_Server.httpUrl(QStringLiteral("bench/alone/s%1").arg(i), false, false)),
                         qPrintable(QString::number(i)));
            }
            alone = clock.elapsed();

            // The other requests of a blob's chain, each on its own: what the
            // chain costs beside its one PUT.
            const int rounds = qMin(files, 200);
            const auto at = [&](const QString& relative) { return m_Server.httpUrl(relative, false, false); };
            const auto timed = [&](const char* what, const auto& one) {
                clock.restart();
                for (int i = 0; i < rounds; ++i)
                    QVERIFY2(one(i), what);
                steps << QStringLiteral("%1 %2 ms").arg(QLatin1String(what)).arg(double(clock.elapsed()) / rounds, 0, 'f', 2);
            };
            timed("PROPFIND", [&](int) {
                return requestAlone(request, at(QStringLiteral("bench/alone/")), [&] { request.propfind(); });
            });
            timed("DELETE (missing)", [&](int i) {
                // A missing resource is the chain's usual case; it ends as an error.
                requestAlone(request, at(QStringLiteral("bench/alone/gone%1").arg(i)), [&] { request.del(); });
                return request.getHttpStatusCode() == 404;
            });
            timed("MOVE", [&](int i) {
                return requestAlone(request, at(QStringLiteral("bench/alone/s%1").arg(i)), [&] {
                    request.move(at(QStringLiteral("bench/alone/m%1").arg(i)), false);
                });
            });
            timed("GET 50 bytes", [&](int i) {
                return requestAlone(request, at(QStringLiteral("bench/alone/m%1").arg(i)), [&] { request.get(0, 50); });
            });

            // The same requests from curl over one kept-alive connection: what
            // the server itself takes for each.
            const auto curlTimed = [&](const char* what, const auto& entry) {
                QFile requests(m_Local.filePath(QStringLiteral("requests.conf")));
                if (!requests.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return false;
                for (int i = 0; i < rounds; ++i) {
                    requests.write(entry(i).toUtf8());
                    // Options hold until the next "next", the login included.
                    requests.write(QStringLiteral("output = \"/dev/null\"\nuser = \"%1:%2\"\n")
                                       .arg(CApacheDavServer::kUser, CApacheDavServer::kPassword)
                                       .toUtf8());
                    if (i + 1 < rounds)
                        requests.write("next\n");
                }
                requests.close();
                clock.restart();
                QString output;
                if (!runCurl({"-s", "-S", "-K", requests.fileName()}, &output))
                    return false;
                curlSteps << QStringLiteral("%1 %2 ms").arg(QLatin1String(what)).arg(double(clock.elapsed()) / rounds, 0, 'f', 2);
                return true;
            };
            const auto curlUrl = [&](const QString& relative) {
                return QStringLiteral("url = \"%1\"\n").arg(at(relative).toString());
            };
            QVERIFY(curlTimed("PROPFIND", [&](int) {
                return QStringLiteral("request = \"PROPFIND\"\nheader = \"Depth: 0\"\n") + curlUrl(QStringLiteral("bench/alone/"));
            }));
            QVERIFY(curlTimed("DELETE (missing)", [&](int i) {
                return QStringLiteral("request = \"DELETE\"\n") + curlUrl(QStringLiteral("bench/alone/cgone%1").arg(i));
            }));
            QVERIFY(curlTimed("MOVE", [&](int i) {
                return QStringLiteral("request = \"MOVE\"\nheader = \"Overwrite: F\"\nheader = \"Destination: %1\"\n")
                           .arg(at(QStringLiteral("bench/alone/c%1").arg(i)).toString())
                       + curlUrl(QStringLiteral("bench/alone/m%1").arg(i));
            }));
            QVERIFY(curlTimed("GET 50 bytes", [&](int i) {
                return QStringLiteral("range = \"0-49\"\n") + curlUrl(QStringLiteral("bench/alone/c%1").arg(i));
            }));
            QVERIFY(m_Server.exists(QStringLiteral("bench/alone/c%1").arg(rounds - 1)));
        }
        quiet.reset();
        qInfo().noquote() << QStringLiteral("%1 blobs of %2 KB: %3 files/s (curl PUTs, one connection: %4 files/s), "
                                            "ratio %5")
                                 .arg(files)
                                 .arg(size / 1000)
                                 .arg(perSecond(files, ours), 0, 'f', 1)
                                 .arg(perSecond(files, theirs), 0, 'f', 1)
                                 .arg(double(theirs) / double(qMax<qint64>(1, ours)), 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("%1 engines at once (the transfer side's connection slots): %2 files/s, "
                                            "ratio %3")
                                 .arg(engines)
                                 .arg(perSecond(files, parallel), 0, 'f', 1)
                                 .arg(double(theirs) / double(qMax<qint64>(1, parallel)), 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("the same with an engine of its own for every blob, as every transfer has: "
                                            "%1 files/s, ratio %2")
                                 .arg(perSecond(files, fresh), 0, 'f', 1)
                                 .arg(double(theirs) / double(qMax<qint64>(1, fresh)), 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("per file: blob chain %1 ms, one PUT through the request object %2 ms "
                                            "(%3 files/s, ratio %4), one curl PUT %5 ms")
                                 .arg(double(ours) / files, 0, 'f', 2)
                                 .arg(double(alone) / files, 0, 'f', 2)
                                 .arg(perSecond(files, alone), 0, 'f', 1)
                                 .arg(double(theirs) / double(qMax<qint64>(1, alone)), 0, 'f', 2)
                                 .arg(double(theirs) / files, 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("the other requests of the chain, one at a time: %1").arg(steps.join(QStringLiteral(", ")));
        qInfo().noquote() << QStringLiteral("the same requests from curl, one connection: %1").arg(curlSteps.join(QStringLiteral(", ")));
        dropOnServer(QStringLiteral("bench/alone"));
        QVERIFY(m_Server.makeFolder(QStringLiteral("bench/alone")));
        for (const QString& path : qAsConst(paths))
            QFile::remove(path);
    }

    void oneLargeBlob()
    {
        const qint64 size = setting("KL_BENCH_WEBDAV_MB", CBenchSize::pick(200, 5)) * 1000 * 1000;
        const QString source = m_Local.filePath(QStringLiteral("large"));
        QVERIFY(writeRandom(source, size));
        const QByteArray digest = sha1(source);
        QScopedPointer<CMessageCapture> quiet(qEnvironmentVariableIsSet("KL_BENCH_WEBDAV_LOG") ? nullptr
                                                                                      : new CMessageCapture());
        CWebDAV2 engine;
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QElapsedTimer clock;
        clock.start();
        engine.uploadBlob(&file, url(QStringLiteral("bench/large/data/abc/0123456789ABCDEFabcdef")));
        QVERIFY(runUntilFinished(engine));
        const qint64 up = clock.elapsed();
        file.close();

        const QString back = m_Local.filePath(QStringLiteral("back"));
        QFile target(back);
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        clock.restart();
        engine.download(url(QStringLiteral("bench/large/data/abc/0123456789ABCDEFabcdef")), &target);
        QVERIFY(runUntilFinished(engine));
        const qint64 down = clock.elapsed();
        target.close();
        QCOMPARE(sha1(back), digest);
        QVERIFY(!m_Server.exists(QStringLiteral("bench/large/data/abc/0123456789ABCDEFabcdef_part")));
        QFile::remove(back);
        dropOnServer(QStringLiteral("bench/large/data"));

        clock.restart();
        QString output;
        QVERIFY2(runCurl({"-s", "-S", "-f", "-o", "/dev/null", "-u",
                          QStringLiteral("%1:%2").arg(CApacheDavServer::kUser, CApacheDavServer::kPassword), "-T",
                          source, m_Server.httpUrl(QStringLiteral("bench/curl/large"), false, false).toString()},
                         &output),
                 qPrintable(output));
        const qint64 theirs = clock.elapsed();
        dropOnServer(QStringLiteral("bench/curl/large"));

        qint64 alone = 0;
        {
            CWebDAVImpl request;
            QFile again(source);
            QVERIFY(again.open(QIODevice::ReadOnly));
            QVERIFY(warmUp(request, m_Server.httpUrl(QStringLiteral("bench/alone/"), false, false)));
            clock.restart();
            QVERIFY(putAlone(request, &again, m_Server.httpUrl(QStringLiteral("bench/alone/large"), false, false)));
            alone = clock.elapsed();
        }
        dropOnServer(QStringLiteral("bench/alone/large"));
        QFile::remove(source);
        const double mb = double(size) / 1e6;
        quiet.reset();
        qInfo().noquote() << QStringLiteral("one blob of %1 MB: up %2 MB/s (curl -T: %3 MB/s), ratio %4; down %5 MB/s")
                                 .arg(mb, 0, 'f', 0)
                                 .arg(perSecond(mb, up), 0, 'f', 1)
                                 .arg(perSecond(mb, theirs), 0, 'f', 1)
                                 .arg(double(theirs) / double(qMax<qint64>(1, up)), 0, 'f', 2)
                                 .arg(perSecond(mb, down), 0, 'f', 1);
        qInfo().noquote() << QStringLiteral("one PUT of it through the request object alone: %1 MB/s, ratio %2")
                                 .arg(perSecond(mb, alone), 0, 'f', 1)
                                 .arg(double(theirs) / double(qMax<qint64>(1, alone)), 0, 'f', 2);
    }
};

QTEST_GUILESS_MAIN(bench_webDAVTransfer)
#include "bench_webDAVTransfer.moc"
