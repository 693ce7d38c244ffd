#include <QtTest>

#include <time.h>
#include <zlib.h>

#include "CBenchSize.h"
#include "CToolProcess.h"
#include "IniFile/CBlobConverter.h"

// Blob conversion throughput beside the same work done by the standard
// tools: zlib level 1 on 4 MiB chunks plus `openssl enc -aes-256-cbc`. The
// one-thread converter and the converter with 1, 2 and 4 threads of its own
// convert the same data, to a blob with both digests as the archiver does,
// and back without digests as the synchronizer does. KL_BENCH_BLOB_MB sets
// the data size (20 MB unless asked, 200 MB for the full figure).
//
// The peak memory of a conversion above the program's idle size:
// KL_BENCH_BLOB_PEAK_MB sets its data size (40 MB unless asked, 1000 MB for
// the full figure).
namespace
{
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
constexpr qint64 kChunk = CBlobConverter::kStandardChunkSize;

// Beyond two chunks in the short form, so that the threads still run.
qint64 benchSize(const char* variable, qint64 defaultMegabytes)
{
    return CBenchSize::get(variable, defaultMegabytes, 10) * 1000 * 1000;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

// A field of /proc/self/status in kB.
qint64 statusKilobytes(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Processor time of the whole process and of the calling thread, which
// reads, writes and digests: on a shared machine they tell what the
// conversion costs whatever the wall clock says.
struct TCpuTime
{
    double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    TCpuTime since() const
    {
        const TCpuTime now;
        TCpuTime spent;
        spent.process = now.process - process;
        spent.thread = now.thread - thread;
        return spent;
    }
};

// The peak resident size starts again from the present one.
bool resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// Text-like and noisy parts in turn, roughly what a user's files hold.
bool writeSource(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(static_cast<int>(kChunk), Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 written = 0; written < size;) {
        for (int i = 0; i < block.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            block[i] = (i & 512) ? static_cast<char>('a' + (x >> 28)) : static_cast<char>(x >> 24);
        }
        const qint64 n = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

double megabytesPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? (bytes / 1e6) / (ms / 1000.0) : 0.0;
}

// zlib level 1 per 4 MiB chunk from source into target, as compress2 does it.
bool zlibFile(const QString& source, const QString& target, bool inflate)
{
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream records(&in);
    QDataStream output(&out);
    for (;;) {
        if (!inflate) {
            const QByteArray chunk = in.read(kChunk);
            if (chunk.isEmpty())
                return true;
            uLongf length = compressBound(static_cast<uLong>(chunk.size()));
            QByteArray packed(static_cast<int>(length), Qt::Uninitialized);
            if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                          reinterpret_cast<const Bytef*>(chunk.constData()), static_cast<uLong>(chunk.size()),
                          1) != Z_OK)
                return false;
            packed.resize(static_cast<int>(length));
            output << quint32(chunk.size()) << packed;
        } else {
            quint32 size = 0;
            QByteArray packed;
            records >> size >> packed;
            if (packed.isEmpty())
                return true;
            QByteArray plain(static_cast<int>(size), Qt::Uninitialized);
            uLongf length = size;
            if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                           reinterpret_cast<const Bytef*>(packed.constData()), static_cast<uLong>(packed.size())) != Z_OK)
                return false;
            out.write(plain.constData(), static_cast<qint64>(length));
        }
    }
}

bool opensslFile(const QString& source, const QString& target, bool decrypt)
{
    QStringList args{QStringLiteral("enc")};
    if (decrypt)
        args << QStringLiteral("-d");
    args << QStringLiteral("-aes-256-cbc") << QStringLiteral("-K") << QString::fromLatin1(kKey.toHex())
         << QStringLiteral("-iv") << QStringLiteral("000102030405060708090a0b0c0d0e0f") << QStringLiteral("-in")
         << source << QStringLiteral("-out") << target;
    return CToolProcess::openssl(args).ok;
}
} // namespace

class bench_CBlobConverter : public QObject
{
    Q_OBJECT

private slots:
    // First, while the process holds nothing else.
    void peakMemory()
    {
        QTemporaryDir dir;
        const qint64 size = benchSize("KL_BENCH_BLOB_PEAK_MB", 40);
        const QString source = dir.filePath(QStringLiteral("source"));
        QVERIFY(writeSource(source, size));
        CBlobConverter converter(kChunk, CCompressionSettings::standardSettings(), CEncryptionSettings(),
                                 CBlobConverter::kStandardHashMode);
        // The cipher library's and the hashers' first use are part of the idle size.
        QByteArray key = kKey, iv, probe;
        qint64 blobSize = 0;
        QVERIFY(converter.arrayToBlob(QByteArray(100, 'x'), probe, key, iv, blobSize, true));

        const qint64 idle = statusKilobytes("VmRSS:");
        const auto measure = [&](const char* what, const std::function<bool()>& conversion) {
            const bool reset = resetPeakMemory();
            QVERIFY(conversion());
            const qint64 peak = statusKilobytes("VmHWM:");
            qInfo("%-34s peak %6.1f MB, above idle %5.1f MB (limit 64 MB)%s", what, peak / 1000.0,
                  (peak - idle) / 1000.0, reset ? "" : ", peak since start");
        };
        qInfo("peak memory, %d threads, data: %.0f MB, idle %.1f MB", converter.getWorkerThreads(), size / 1e6,
              idle / 1000.0);
        bool compressed = false;
        CBlobConverter::TDigests digests;
        measure("file to blob (with both digests)", [&] {
            return converter.fileToBlob(source, dir.filePath(QStringLiteral("blob")), key, iv, compressed, blobSize,
                                        digests, true, true, true);
        });
        measure("blob to file", [&] {
            return converter.blobToFile(dir.filePath(QStringLiteral("blob")), dir.filePath(QStringLiteral("restored")),
                                        kKey, compressed, true);
        });
    }

    void throughput()
    {
        QTemporaryDir dir;
        const qint64 size = benchSize("KL_BENCH_BLOB_MB", 20);
        const QString source = dir.filePath(QStringLiteral("source"));
        QVERIFY(writeSource(source, size));
        const QByteArray loadBefore = loadAverage();

        struct TFigures
        {
            QByteArray name;
            qint64 toBlobMs;
            qint64 fromBlobMs;
            TCpuTime toBlobCpu;
            TCpuTime fromBlobCpu;
        };
        QVector<TFigures> figures;
        QByteArray sequentialDigest;
        QByteArray sourceDigest;
        QElapsedTimer timer;
        for (const int threads : {0, 1, 2, 4}) {
            CBlobConverter converter(kChunk, CCompressionSettings::standardSettings(), CEncryptionSettings(),
                                     CBlobConverter::kStandardHashMode);
            converter.setWorkerThreads(threads);
            // One IV for all, so that the blobs must be the same bytes.
            QByteArray key = kKey;
            QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
            bool compressed = false;
            qint64 blobSize = 0;
            CBlobConverter::TDigests digests;
            const QString blob = dir.filePath(QStringLiteral("blob"));
            const QString restored = dir.filePath(QStringLiteral("restored"));
            timer.start();
            const TCpuTime toBlobStart;
            QVERIFY(converter.fileToBlob(source, blob, key, iv, compressed, blobSize, digests, true, true, true));
            const TCpuTime toBlobCpu = toBlobStart.since();
            const qint64 toBlobMs = timer.restart();
            const TCpuTime fromBlobStart;
            QVERIFY(converter.blobToFile(blob, restored, kKey, compressed, true));
            const TCpuTime fromBlobCpu = fromBlobStart.since();
            const qint64 fromBlobMs = timer.restart();

            if (threads == 0) {
                sequentialDigest = digests.second;
                sourceDigest = digests.first;
            }
            QCOMPARE(digests.second, sequentialDigest);
            QByteArray restoredDigest;
            QVERIFY(converter.hashFile(restored, restoredDigest));
            QCOMPARE(restoredDigest, sourceDigest);
            figures.append({threads == 0 ? QByteArray("one-thread converter")
                                         : QByteArray::number(threads) + (threads == 1 ? " thread" : " threads"),
                            toBlobMs, fromBlobMs, toBlobCpu, fromBlobCpu});
        }

        timer.start();
        QVERIFY(zlibFile(source, dir.filePath(QStringLiteral("z")), false));
        QVERIFY(opensslFile(dir.filePath(QStringLiteral("z")), dir.filePath(QStringLiteral("z.enc")), false));
        const qint64 toolsForwardMs = timer.restart();
        QVERIFY(opensslFile(dir.filePath(QStringLiteral("z.enc")), dir.filePath(QStringLiteral("z.dec")), true));
        QVERIFY(zlibFile(dir.filePath(QStringLiteral("z.dec")), dir.filePath(QStringLiteral("tools.out")), true));
        const qint64 toolsBackMs = timer.restart();

        qInfo("data: %.0f MB, %d cores, load average before: %s, after: %s", size / 1e6, QThread::idealThreadCount(),
              loadBefore.constData(), loadAverage().constData());
        qInfo("%-34s %24s %24s", "", "file to blob (digests)", "blob to file");
        const auto rate = [size](qint64 ms) { return megabytesPerSecond(size, ms); };
        const auto ratio = [](qint64 tools, qint64 ms) { return ms > 0 ? double(tools) / ms : 0.0; };
        qInfo("%-34s %9.1f MB/s (%6lld ms) %9.1f MB/s (%6lld ms)", "zlib level 1 + openssl enc", rate(toolsForwardMs),
              toolsForwardMs, rate(toolsBackMs), toolsBackMs);
        for (const TFigures& figure : figures) {
            qInfo("%-34s %9.1f MB/s (%4.2fx tools) %9.1f MB/s (%4.2fx tools)", figure.name.constData(),
                  rate(figure.toBlobMs), ratio(toolsForwardMs, figure.toBlobMs), rate(figure.fromBlobMs),
                  ratio(toolsBackMs, figure.fromBlobMs));
        }
        qInfo("processor seconds, all threads / calling thread:");
        for (const TFigures& figure : figures) {
            qInfo("%-34s %9.2f / %5.2f s %17.2f / %5.2f s", figure.name.constData(), figure.toBlobCpu.process,
                  figure.toBlobCpu.thread, figure.fromBlobCpu.process, figure.fromBlobCpu.thread);
        }
    }
};

QTEST_GUILESS_MAIN(bench_CBlobConverter)
#include "bench_CBlobConverter.moc"
