#include <QtTest>

#include <zlib.h>

#include "CToolProcess.h"
#include "IniFile/CBlobConverter.h"

// Blob conversion throughput beside the same work done by the standard
// tools: zlib level 1 on 4 MiB chunks plus `openssl enc -aes-256-cbc`.
// KL_BENCH_BLOB_MB sets the data size (20 MB unless asked, 200 MB for the
// full figure).
namespace
{
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
constexpr qint64 kChunk = CBlobConverter::kStandardChunkSize;

qint64 benchSize()
{
    bool ok = false;
    const qint64 megabytes = qEnvironmentVariableIntValue("KL_BENCH_BLOB_MB", &ok);
    return (ok && megabytes > 0 ? megabytes : 20) * 1000 * 1000;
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
    void throughput()
    {
        QTemporaryDir dir;
        const qint64 size = benchSize();
        const QString source = dir.filePath(QStringLiteral("source"));
        QVERIFY(writeSource(source, size));

        CBlobConverter converter(kChunk, CCompressionSettings::standardSettings(), CEncryptionSettings(),
                                 CBlobConverter::kStandardHashMode);
        QByteArray key = kKey, iv;
        bool compressed = false;
        qint64 blobSize = 0;
        CBlobConverter::TDigests digests;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(converter.fileToBlob(source, dir.filePath(QStringLiteral("blob")), key, iv, compressed, blobSize,
                                     digests, true, true, true));
        const qint64 toBlobMs = timer.restart();
        CBlobConverter::TDigests back;
        QVERIFY(converter.blobToFile(dir.filePath(QStringLiteral("blob")), dir.filePath(QStringLiteral("restored")),
                                     kKey, back, true, true, compressed, true));
        const qint64 fromBlobMs = timer.restart();
        QCOMPARE(back.second, digests.first);

        QVERIFY(zlibFile(source, dir.filePath(QStringLiteral("z")), false));
        QVERIFY(opensslFile(dir.filePath(QStringLiteral("z")), dir.filePath(QStringLiteral("z.enc")), false));
        const qint64 toolsForwardMs = timer.restart();
        QVERIFY(opensslFile(dir.filePath(QStringLiteral("z.enc")), dir.filePath(QStringLiteral("z.dec")), true));
        QVERIFY(zlibFile(dir.filePath(QStringLiteral("z.dec")), dir.filePath(QStringLiteral("tools.out")), true));
        const qint64 toolsBackMs = timer.restart();

        const auto line = [size](const char* what, qint64 ms) {
            qInfo("%-44s %8.1f MB/s  (%lld ms)", what, megabytesPerSecond(size, ms), ms);
        };
        qInfo("data: %.0f MB, blob %.0f MB", size / 1e6, blobSize / 1e6);
        line("file to blob (with both digests)", toBlobMs);
        line("zlib level 1 + openssl enc -aes-256-cbc", toolsForwardMs);
        line("blob to file (with both digests)", fromBlobMs);
        line("openssl enc -d -aes-256-cbc + zlib inflate", toolsBackMs);
        qInfo("ratio file to blob / tools: %.2f, blob to file / tools: %.2f",
              toBlobMs > 0 ? double(toolsForwardMs) / toBlobMs : 0.0,
              fromBlobMs > 0 ? double(toolsBackMs) / fromBlobMs : 0.0);
    }
};

QTEST_GUILESS_MAIN(bench_CBlobConverter)
#include "bench_CBlobConverter.moc"
