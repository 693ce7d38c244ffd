#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CChunkWorkerPool.h"
#include "threading/threads/CBasicThread.h"

#include <atomic>
#include <unistd.h>

namespace
{
constexpr qint64 kChunk = CBlobConverter::kStandardChunkSize;
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Half repetitive, half noisy, so that compression has work but data differ.
QByteArray patternData(qint64 size, quint32 seed = 1)
{
    QByteArray data(static_cast<int>(size), Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    char* p = data.data();
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        p[i] = (i & 64) ? static_cast<char>('a' + (i % 26)) : static_cast<char>(x >> 24);
    }
    return data;
}

CCompressionSettings compressionSettings(int level = 1)
{
    return CCompressionSettings(CCompressionSettings::kStandardSize, level, QStringLiteral("compFilters.txt"));
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the independent decoder makes of a blob file.
QJsonObject decodeBlob(const QString& blob, const QString& output, bool decompress, const QByteArray& key = kKey)
{
    const CToolProcess::TResult result =
        CToolProcess::python(QStringLiteral("tools/klformats.py"),
                             {QStringLiteral("blob-decode"), QString::fromLatin1(key.toHex()),
                              decompress ? QStringLiteral("1") : QStringLiteral("0"), blob, output});
    if (!result.ok)
        qWarning() << "decoder failed:" << result.errors;
    return QJsonDocument::fromJson(result.output).object();
}

QByteArray md5Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QByteArray decodedMd5(const QJsonObject& decoded, const char* field)
{
    return decoded.value(QLatin1String(field)).toString().toLatin1();
}

// The records of a blob as lengths and bodies, parsed by hand.
QList<QByteArray> records(const QByteArray& blob)
{
    QList<QByteArray> result;
    int pos = 0;
    while (pos + 4 <= blob.size()) {
        const quint32 length = qFromBigEndian<quint32>(blob.constData() + pos);
        if (length == 0 || length == 0xFFFFFFFFu || pos + 4 + int(length) > blob.size())
            break;
        result << blob.mid(pos + 4, int(length));
        pos += 4 + int(length);
    }
    return result;
}

QByteArray record(const QByteArray& body)
{
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), length.data());
    return length + body;
}

// The chunk workers alive in this process.
int workerThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == CChunkWorkerPool::kThreadName)
            ++count;
    }
    return count;
}

// Converts only once it has been asked to exit, as a worker told to stop
// while a conversion runs.
class CStoppingThread : public CBasicThread
{
public:
    explicit CStoppingThread(std::function<void()> work)
        : CBasicThread(false, nullptr, "CStoppingThread")
        , m_Work(std::move(work))
    {
    }
    std::atomic<bool> m_InRunMethod{false};

protected:
    int runMethod() override
    {
        m_InRunMethod = true;
        QDeadlineTimer deadline(10000);
        while (!isCurrentThreadFinishing() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        m_Work();
        return 0;
    }

private:
    std::function<void()> m_Work;
};
} // namespace


class tst_CBlobConverter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString path(const QString& name) const { return m_Dir.filePath(name); }

private slots:
    void fileRoundTrips_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<int>("records");
        const QList<QPair<qint64, int>> sizes{
            {0, 0}, {1, 1}, {kChunk, 1}, {kChunk + 1, 2}, {2 * kChunk + 5, 3}};
        for (const auto& size : sizes)
            QTest::addRow("%lld compressed", size.first) << size.first << true << size.second;
        // Uncompressed blobs differ only in the records' contents.
        for (const auto& size : {sizes.at(0), sizes.at(1), sizes.at(3)})
            QTest::addRow("%lld plain", size.first) << size.first << false << size.second;
    }

    // Round trip through the converter, and the same blob read by the
    // independent decoder: bytes, record count, size and both digests agree.
    void fileRoundTrips()
    {
        QFETCH(qint64, size);
        QFETCH(bool, compress);
        QFETCH(int, records);

        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        if (!compress) {
            // Files of a filtered type are stored uncompressed.
            QVERIFY(writeFile(path(QStringLiteral("filter.txt")), "dat\n"));
            QVERIFY(converter.readInCompressionFilter(path(QStringLiteral("filter.txt"))));
        }
        const QString source = path(QStringLiteral("source.dat"));
        const QString blob = path(QStringLiteral("blob"));
        const QString restored = path(QStringLiteral("restored"));
        const QByteArray data = patternData(size);
        QVERIFY(writeFile(source, data));

        QByteArray key = kKey;
        QByteArray iv;
        bool compressed = !compress;
        qint64 blobSize = -1;
        CBlobConverter::TDigests digests;
        QVERIFY(converter.fileToBlob(source, blob, key, iv, compressed, blobSize, digests, true, true, true));
        QCOMPARE(blobSize, QFileInfo(blob).size());
        if (size == 0) {
            QCOMPARE(blobSize, qint64(0));
            QVERIFY(digests.first.isEmpty() && digests.second.isEmpty());
            QCOMPARE(compressed, !compress); // untouched
        } else {
            QCOMPARE(compressed, compress);
            QCOMPARE(iv.size(), 16);
        }

        const QJsonObject decoded = decodeBlob(blob, QStringLiteral("/dev/null"), compress);
        QCOMPARE(decoded.value(QStringLiteral("records")).toInt(), records);
        QCOMPARE(decodedMd5(decoded, "outputMd5"), md5Hex(data));
        qint64 expectedSize = records ? 20 : 0;
        for (const QJsonValue length : decoded.value(QStringLiteral("recordLengths")).toArray()) {
            QCOMPARE(length.toInt() % 16, 0);
            expectedSize += 4 + length.toInt();
        }
        QCOMPARE(blobSize, expectedSize);
        if (size > 0) {
            QCOMPARE(digests.first.toHex(), decodedMd5(decoded, "outputMd5"));
            QCOMPARE(digests.second.toHex(), decodedMd5(decoded, "recordsMd5"));
            QByteArray fileDigest;
            QVERIFY(converter.hashFile(source, fileDigest));
            QCOMPARE(fileDigest, digests.first);
        }

        CBlobConverter::TDigests back;
        QVERIFY(converter.blobToFile(blob, restored, kKey, back, true, true, compress, true));
        QCOMPARE(readFile(restored), data);
        if (size > 0) {
            QCOMPARE(back.first, digests.second);
            QCOMPARE(back.second, digests.first);
        }
    }

    void arrayRoundTrips_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<int>("records");
        const QList<QPair<qint64, int>> sizes{{0, 0}, {1, 1}, {kChunk, 1}, {kChunk + 1, 2}, {2 * kChunk + 5, 3}};
        for (const auto& size : sizes)
            QTest::addRow("%lld compressed", size.first) << size.first << true << size.second;
        for (const auto& size : {sizes.at(1), sizes.at(3)})
            QTest::addRow("%lld plain", size.first) << size.first << false << size.second;
    }

    void arrayRoundTrips()
    {
        QFETCH(qint64, size);
        QFETCH(bool, compress);
        QFETCH(int, records);
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        const QByteArray data = patternData(size, 7);
        QByteArray key = kKey;
        QByteArray iv;
        QByteArray blob;
        qint64 blobSize = -1;
        QVERIFY(converter.arrayToBlob(data, blob, key, iv, blobSize, compress));
        QCOMPARE(blobSize, qint64(blob.size()));
        QCOMPARE(::records(blob).size(), records + (size ? 1 : 0));

        // The array's blob has the file form: the decoder reads it too.
        if (records == 2) {
            QVERIFY(writeFile(path(QStringLiteral("array.blob")), blob));
            const QJsonObject decoded =
                decodeBlob(path(QStringLiteral("array.blob")), QStringLiteral("/dev/null"), compress);
            QCOMPARE(decoded.value(QStringLiteral("records")).toInt(), records);
            QCOMPARE(decodedMd5(decoded, "outputMd5"), md5Hex(data));
        }

        QByteArray restored("prefix:");
        QVERIFY(converter.blobToArray(blob, restored, kKey, compress));
        QCOMPARE(restored, QByteArray("prefix:") + data);
    }

    void largeFileRoundTrip()
    {
        const qint64 size = 50 * 1024 * 1024;
        const QString source = path(QStringLiteral("large.dat"));
        const QByteArray data = patternData(size, 3);
        QVERIFY(writeFile(source, data));
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QByteArray key = kKey;
        QByteArray iv;
        bool compressed = false;
        qint64 blobSize = 0;
        CBlobConverter::TDigests digests;
        QVERIFY(converter.fileToBlob(source, path(QStringLiteral("large.blob")), key, iv, compressed, blobSize, digests,
                                     true, true, true));
        const QJsonObject decoded = decodeBlob(path(QStringLiteral("large.blob")), QStringLiteral("/dev/null"), true);
        QCOMPARE(decoded.value(QStringLiteral("records")).toInt(), 13);
        QCOMPARE(decodedMd5(decoded, "outputMd5"), md5Hex(data));
        QCOMPARE(digests.first.toHex(), md5Hex(data));
        QCOMPARE(digests.second.toHex(), decodedMd5(decoded, "recordsMd5"));

        CBlobConverter::TDigests back;
        QVERIFY(converter.blobToFile(path(QStringLiteral("large.blob")), path(QStringLiteral("large.out")), kKey, back,
                                     false, true, true, true));
        QCOMPARE(back.second, digests.first);
        QVERIFY(readFile(path(QStringLiteral("large.out"))) == data);
    }

    // Chunks converted on worker threads give the bytes and digests of the
    // one-thread conversion, in both directions; the threads end with the call.
    void parallelMatchesSequential_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("compress");
        QTest::newRow("1 byte") << qint64(1) << 4 << true;
        QTest::newRow("one chunk") << kChunk << 4 << true;
        QTest::newRow("one chunk + 1") << kChunk + 1 << 4 << true;
        QTest::newRow("one chunk + 1, 1 thread") << kChunk + 1 << 1 << true;
        QTest::newRow("three chunks plain, 2 threads") << 2 * kChunk + 5 << 2 << false;
        QTest::newRow("50 MB") << qint64(50 * 1000 * 1000) << 4 << true;
    }

    void parallelMatchesSequential()
    {
        QFETCH(qint64, size);
        QFETCH(int, threads);
        QFETCH(bool, compress);
        CBlobConverter sequential(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        sequential.setWorkerThreads(0);
        CBlobConverter parallel(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        parallel.setWorkerThreads(threads);
        QCOMPARE(parallel.getWorkerThreads(), threads);
        const QString name = compress ? QStringLiteral("same.dat") : QStringLiteral("same.zip");
        if (!compress) {
            QVERIFY(writeFile(path(QStringLiteral("zipfilter.txt")), "zip\n"));
            QVERIFY(sequential.readInCompressionFilter(path(QStringLiteral("zipfilter.txt"))));
            QVERIFY(parallel.readInCompressionFilter(path(QStringLiteral("zipfilter.txt"))));
        }
        const QByteArray data = patternData(size, 21);
        QVERIFY(writeFile(path(name), data));

        const QByteArray iv = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
        const auto toBlob = [&](CBlobConverter& converter, const QString& blob, CBlobConverter::TDigests& digests,
                                bool& compressed, qint64& blobSize) {
            QByteArray key = kKey;
            QByteArray blobIV = iv;
            compressed = !compress;
            return converter.fileToBlob(path(name), path(blob), key, blobIV, compressed, blobSize, digests, true, true,
                                        true);
        };
        CBlobConverter::TDigests seqDigests, parDigests;
        bool seqCompressed, parCompressed;
        qint64 seqSize = 0, parSize = 0;
        QVERIFY(toBlob(sequential, QStringLiteral("seq.blob"), seqDigests, seqCompressed, seqSize));
        QVERIFY(toBlob(parallel, QStringLiteral("par.blob"), parDigests, parCompressed, parSize));
        const QByteArray blob = readFile(path(QStringLiteral("seq.blob")));
        QVERIFY(readFile(path(QStringLiteral("par.blob"))) == blob);
        QCOMPARE(parSize, seqSize);
        QCOMPARE(parCompressed, seqCompressed);
        QCOMPARE(parCompressed, compress);
        QCOMPARE(parDigests, seqDigests);
        QCOMPARE(parDigests.first.toHex(), md5Hex(data));

        CBlobConverter::TDigests seqBack, parBack;
        QVERIFY(sequential.blobToFile(path(QStringLiteral("seq.blob")), path(QStringLiteral("seq.out")), kKey, seqBack,
                                      true, true, compress, true));
        QVERIFY(parallel.blobToFile(path(QStringLiteral("seq.blob")), path(QStringLiteral("par.out")), kKey, parBack,
                                    true, true, compress, true));
        QVERIFY(readFile(path(QStringLiteral("par.out"))) == data);
        QCOMPARE(parBack, seqBack);
        QCOMPARE(parBack.first, parDigests.second);

        if (size < 16 * 1000 * 1000) {
            QByteArray key = kKey, arrayIV = iv, seqArray, parArray;
            qint64 arraySize = 0;
            CBlobConverter::TDigests arrayDigests;
            QVERIFY(parallel.arrayToBlob(data, parArray, key, arrayIV, arraySize, arrayDigests, true, true, compress));
            QVERIFY(parArray == blob);
            QCOMPARE(arrayDigests, parDigests);
            QByteArray restored;
            QVERIFY(parallel.blobToArray(blob, restored, kKey, arrayDigests, true, true, compress));
            QVERIFY(restored == data);
            QCOMPARE(arrayDigests, parBack);
        }
        QTRY_COMPARE(workerThreads(), 0);
    }

    // A worker thread told to stop ends a conversion of many chunks after
    // its first chunk, with no error code and no target left; a conversion
    // of one chunk is not cut.
    void stopRequestEndsConversionBetweenChunks()
    {
        const QString source = path(QStringLiteral("stopping.dat"));
        const QString target = path(QStringLiteral("stopping.blob"));
        QVERIFY(writeFile(source, patternData(3500, 8)));
        QFile::remove(target);
        bool manyResult = true, oneResult = false, arrayResult = true;
        CBlobConverter::TConvertError error = CBlobConverter::eCopyFailed;
        CStoppingThread thread([&] {
            CBlobConverter converter(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
            QByteArray key = kKey, iv, blob;
            bool compressed;
            qint64 size;
            manyResult = converter.fileToBlob(source, target, key, iv, compressed, size, true);
            error = converter.getLastError();
            arrayResult = converter.arrayToBlob(patternData(2500), blob, key, iv, size, true);
            oneResult = converter.arrayToBlob(patternData(1000), blob, key, iv, size, true);
        });
        CMessageCapture capture;
        QVERIFY(thread.startThread());
        QTRY_VERIFY(thread.m_InRunMethod.load());
        thread.exitThread(0, 10000, false);
        QVERIFY(thread.wait(10000));
        QVERIFY(!manyResult);
        QCOMPARE(error, CBlobConverter::eNone);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!arrayResult);
        QVERIFY(oneResult);
        QVERIFY(capture.contains(QStringLiteral("conversion aborted, the thread is stopping ... \"") + source));
    }

    // A blob made by the independent writer (python zlib level 1 and openssl)
    // is read back by the converter.
    void readsIndependentlyWrittenBlob()
    {
        const QString source = path(QStringLiteral("foreign.src"));
        const QByteArray data = patternData(3 * 1000 + 17, 9);
        QVERIFY(writeFile(source, data));
        const CToolProcess::TResult result = CToolProcess::python(
            QStringLiteral("tools/klformats.py"),
            {QStringLiteral("blob-encode"), QString::fromLatin1(kKey.toHex()),
             QStringLiteral("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"), QStringLiteral("1"), QStringLiteral("1000"), source,
             path(QStringLiteral("foreign.blob"))});
        QVERIFY2(result.ok, result.errors.constData());
        CBlobConverter converter(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QVERIFY(converter.blobToFile(path(QStringLiteral("foreign.blob")), path(QStringLiteral("foreign.out")), kKey,
                                     true, true));
        QCOMPARE(readFile(path(QStringLiteral("foreign.out"))), data);
    }

    void sameFileTwiceDiffers()
    {
        const QString source = path(QStringLiteral("twice.dat"));
        QVERIFY(writeFile(source, patternData(5000)));
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QByteArray key = kKey, iv1, iv2;
        bool compressed;
        qint64 size;
        QVERIFY(converter.fileToBlob(source, path(QStringLiteral("one")), key, iv1, compressed, size, true));
        QVERIFY(converter.fileToBlob(source, path(QStringLiteral("two")), key, iv2, compressed, size, true));
        const QList<QByteArray> one = records(readFile(path(QStringLiteral("one"))));
        const QList<QByteArray> two = records(readFile(path(QStringLiteral("two"))));
        QCOMPARE(one.size(), 2);
        QVERIFY(one.at(0) != two.at(0));
        QVERIFY(one.at(1) != two.at(1));
        // With the standard settings the blob is 24 + L for a chunk's compressed form of m bytes.
        const int m = qCompress(readFile(source), 1).size();
        QCOMPARE(size, qint64(24 + 16 * (m / 16 + 1)));
    }

    // Damaged, cut or foreign blobs are reported with the right code, never as success.
    void damagedBlobs_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("fileResult");
        QTest::addColumn<CBlobConverter::TConvertError>("fileError");
        QTest::addColumn<bool>("streamingError");
        QTest::newRow("last record cut") << QStringLiteral("cut") << false << CBlobConverter::eNone << true;
        QTest::newRow("bytes appended") << QStringLiteral("append") << false << CBlobConverter::eNone << true;
        QTest::newRow("zero-length record inserted") << QStringLiteral("zero") << false << CBlobConverter::eNone << true;
        // No writer makes such a record: a broken blob, not one still to come.
        QTest::newRow("record states 2 GB") << QStringLiteral("length") << false << CBlobConverter::eDecryptionFailed
                                            << false;
        QTest::newRow("wrong key") << QStringLiteral("key") << false << CBlobConverter::eDecryptionFailed << false;
        QTest::newRow("record byte changed") << QStringLiteral("flip") << false << CBlobConverter::eDecryptionFailed
                                             << false;
        QTest::newRow("decompress plain blob") << QStringLiteral("plain") << false
                                               << CBlobConverter::eDecompressionFailed << false;
        // The first failing record in stream order decides, whichever thread
        // finds its failure first.
        QTest::newRow("second record broken, third not restorable")
            << QStringLiteral("middle") << false << CBlobConverter::eDecryptionFailed << false;
    }

    void damagedBlobs()
    {
        QFETCH(QString, damage);
        QFETCH(bool, fileResult);
        QFETCH(CBlobConverter::TConvertError, fileError);
        QFETCH(bool, streamingError);

        CBlobConverter converter(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        const QByteArray data = patternData(3500, 5);
        QByteArray key = kKey;
        QByteArray iv = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
        QByteArray blob;
        qint64 blobSize;
        QVERIFY(converter.arrayToBlob(data, blob, key, iv, blobSize, damage != QLatin1String("plain")));
        QByteArray readKey = kKey;
        if (damage == QLatin1String("cut"))
            blob.chop(5);
        else if (damage == QLatin1String("append"))
            blob.append("xyz");
        else if (damage == QLatin1String("zero"))
            blob.insert(20 + 4 + records(blob).at(1).size(), QByteArray(4, '\0'));
        else if (damage == QLatin1String("length"))
            qToBigEndian<quint32>(0x7FFFFFF0u, blob.data() + 20 + 4 + records(blob).at(1).size());
        else if (damage == QLatin1String("key"))
            readKey[0] = static_cast<char>(readKey.at(0) ^ 1);
        else if (damage == QLatin1String("flip"))
            blob[blob.size() - 1] = static_cast<char>(blob.at(blob.size() - 1) ^ 0x40);
        else if (damage == QLatin1String("middle")) {
            QList<QByteArray> parts = records(blob);
            QByteArray plainBlob;
            QByteArray plainKey = kKey, plainIV = iv;
            QVERIFY(converter.arrayToBlob(data.left(900), plainBlob, plainKey, plainIV, blobSize, false));
            parts[2][parts[2].size() - 1] = static_cast<char>(parts[2].at(parts[2].size() - 1) ^ 0x40);
            parts[3] = records(plainBlob).at(1);
            blob.clear();
            for (const QByteArray& part : parts)
                blob += record(part);
        }
        QVERIFY(writeFile(path(QStringLiteral("damaged.blob")), blob));

        CMessageCapture capture;
        QCOMPARE(converter.blobToFile(path(QStringLiteral("damaged.blob")), path(QStringLiteral("damaged.out")), readKey,
                                      true, true),
                 fileResult);
        QCOMPARE(converter.getLastError(), fileError);
        QCOMPARE(capture.contains(QStringLiteral("Streaming Error. Assuming incomplete blob ...")), streamingError);
        if (streamingError) {
            QVERIFY(capture.contains(QStringLiteral("bytesReadTotal: ")));
            QVERIFY(capture.contains(QStringLiteral("SourceSize: ") + QString::number(blob.size())));
        }
        if (damage == QLatin1String("length"))
            QVERIFY(capture.contains(QStringLiteral("a record states 2147483632 bytes, more than any chunk's record")));
        else if (fileError == CBlobConverter::eDecryptionFailed)
            QCOMPARE(capture.matching(QStringLiteral("failed to decrypt ...")).size(), 1);
        // Only a whole file is left under the target's name.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("damaged.out"))));

        QByteArray out;
        QVERIFY(!converter.blobToArray(blob, out, readKey, true));
        QCOMPARE(converter.getLastError(), fileError);
        QTRY_COMPARE(workerThreads(), 0);
    }

    // Blobs of other writers: a chunk larger than the restore limit is a
    // damaged blob, found by its record's length when stored uncompressed and
    // by its stated length when compressed, on the workers too.
    void restoreLimit_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<qint64>("writerChunk");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<CBlobConverter::TConvertError>("error");
        for (const QString& form : {QStringLiteral("array"), QStringLiteral("file")}) {
            QTest::addRow("%s, chunks at the limit", qPrintable(form)) << form << qint64(4096) << true
                                                                        << CBlobConverter::eNone;
            QTest::addRow("%s, plain chunks at the limit", qPrintable(form)) << form << qint64(4096) << false
                                                                              << CBlobConverter::eNone;
            QTest::addRow("%s, chunks beyond the limit", qPrintable(form))
                << form << qint64(5000) << true << CBlobConverter::eDecompressionFailed;
            QTest::addRow("%s, plain chunks beyond the limit", qPrintable(form))
                << form << qint64(5000) << false << CBlobConverter::eDecryptionFailed;
        }
        QTest::newRow("compressed file, chunks beyond the limit")
            << QStringLiteral("compressed") << qint64(5000) << true << CBlobConverter::eDecompressionFailed;
        QTest::newRow("encrypted file, pieces beyond the limit")
            << QStringLiteral("encrypted") << qint64(5000) << false << CBlobConverter::eDecryptionFailed;
    }

    void restoreLimit()
    {
        QFETCH(QString, form);
        QFETCH(qint64, writerChunk);
        QFETCH(bool, compress);
        QFETCH(CBlobConverter::TConvertError, error);
        const QByteArray data = patternData(3 * 5000 + 7, 13);
        CBlobConverter writer(writerChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        CBlobConverter reader(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        reader.setWorkerThreads(2);
        reader.setMaxRestoredChunkSize(4096);
        QCOMPARE(reader.getMaxRestoredChunkSize(), qint64(4096));
        QByteArray key = kKey, iv, blob;
        qint64 size = 0;
        QVERIFY(writeFile(path(QStringLiteral("limit.dat")), data));
        const QString written = path(QStringLiteral("limit.blob"));
        const QString restored = path(QStringLiteral("limit.out"));
        if (form == QLatin1String("compressed"))
            QVERIFY(writer.compressFile(path(QStringLiteral("limit.dat")), written, size, true));
        else if (form == QLatin1String("encrypted"))
            QVERIFY(writer.encryptFile(path(QStringLiteral("limit.dat")), written, key, iv, size, true));
        else
            QVERIFY(writer.arrayToBlob(data, blob, key, iv, size, compress) && writeFile(written, blob));

        CMessageCapture capture;
        bool ok = false;
        QByteArray out;
        if (form == QLatin1String("array"))
            ok = reader.blobToArray(blob, out, kKey, compress);
        else if (form == QLatin1String("file"))
            ok = reader.blobToFile(written, restored, kKey, compress, true);
        else if (form == QLatin1String("compressed"))
            ok = reader.decompressFile(written, restored, true);
        else
            ok = reader.decryptFile(written, restored, kKey, true);
        QCOMPARE(reader.getLastError(), error);
        QCOMPARE(ok, error == CBlobConverter::eNone);
        if (form != QLatin1String("array"))
            out = readFile(restored);
        QCOMPARE(out, ok ? data : QByteArray());
        QVERIFY(ok || !QFileInfo::exists(restored));
        QTRY_COMPARE(workerThreads(), 0);
    }

    void decompressFalseGivesCompressedChunks()
    {
        CBlobConverter converter(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        const QByteArray data = patternData(1500, 2);
        QByteArray key = kKey, iv, blob;
        qint64 size;
        QVERIFY(converter.arrayToBlob(data, blob, key, iv, size, true));
        QByteArray out;
        QVERIFY(converter.blobToArray(blob, out, kKey, false));
        QCOMPARE(out, qCompress(data.left(1000), 1) + qCompress(data.mid(1000), 1));
    }

    void fileChecks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<CBlobConverter::TConvertError>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing source") << QStringLiteral("missing.dat") << false << CBlobConverter::eSourceMissing
                                        << QStringLiteral("Source file does not exist \"");
        QTest::newRow("missing link") << QStringLiteral("x.LNK") << false << CBlobConverter::eSourceMissing
                                      << QStringLiteral("Source file does not exist \"");
        QTest::newRow("target exists") << QStringLiteral("present.dat") << true << CBlobConverter::eTargetExists
                                       << QStringLiteral("Target file allready exists \"");
        QTest::newRow("unreadable source") << QStringLiteral("folder") << false << CBlobConverter::eNone
                                           << QStringLiteral("folder\"");
    }

    void fileChecks()
    {
        QFETCH(QString, source);
        QFETCH(bool, targetExists);
        QFETCH(CBlobConverter::TConvertError, error);
        QFETCH(QString, message);
        QVERIFY(writeFile(path(QStringLiteral("present.dat")), "content"));
        QDir(m_Dir.path()).mkpath(QStringLiteral("folder"));
        const QString target = path(QStringLiteral("checks.blob"));
        QFile::remove(target);
        if (targetExists)
            QVERIFY(writeFile(target, "old blob"));

        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        CMessageCapture capture;
        QByteArray key = kKey, iv;
        bool compressed;
        qint64 size;
        QVERIFY(!converter.fileToBlob(path(source), target, key, iv, compressed, size, false));
        QCOMPARE(converter.getLastError(), error);
        QVERIFY2(capture.contains(message), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        if (targetExists)
            QCOMPARE(readFile(target), QByteArray("old blob"));
    }

    // A source that delivers fewer bytes than its size (a file that shrank)
    // never yields a blob, and leaves no target behind.
    void shortReadIsNoBlob()
    {
        const QString source = QStringLiteral("/sys/devices/system/cpu/online");
        if (QFileInfo(source).size() <= readFile(source).size())
            QSKIP("no file here reports more bytes than it delivers");
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        CMessageCapture capture;
        QByteArray key = kKey, iv, digest;
        bool compressed;
        qint64 size;
        const QString target = path(QStringLiteral("short.blob"));
        QVERIFY(!converter.fileToBlob(source, target, key, iv, compressed, size, true));
        QCOMPARE(converter.getLastError(), CBlobConverter::eNone);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(capture.contains(QStringLiteral("Source changed or failed while reading \"") + source));
        QVERIFY(!converter.hashFile(source, digest));
        QVERIFY(!converter.compressFile(source, path(QStringLiteral("short.z")), size, true));
    }

    void digestsAfterFailureStartAfresh()
    {
        CBlobConverter converter(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QByteArray key = kKey, iv, blob;
        qint64 size;
        QVERIFY(converter.arrayToBlob(patternData(2500, 4), blob, key, iv, size, true));
        QByteArray broken = blob;
        broken[broken.size() - 1] = static_cast<char>(broken.at(broken.size() - 1) ^ 0x40);
        QVERIFY(writeFile(path(QStringLiteral("broken.blob")), broken));
        QVERIFY(writeFile(path(QStringLiteral("good.blob")), blob));

        CBlobConverter::TDigests digests;
        QVERIFY(!converter.blobToFile(path(QStringLiteral("broken.blob")), path(QStringLiteral("a.out")), kKey, digests,
                                      true, true, true, true));
        QVERIFY(converter.blobToFile(path(QStringLiteral("good.blob")), path(QStringLiteral("b.out")), kKey, digests,
                                     true, true, true, true));
        CBlobConverter fresh(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        CBlobConverter::TDigests expected;
        QVERIFY(fresh.blobToFile(path(QStringLiteral("good.blob")), path(QStringLiteral("c.out")), kKey, expected, true,
                                 true, true, true));
        QCOMPARE(digests, expected);
    }

    void hashFileEdges()
    {
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QVERIFY(writeFile(path(QStringLiteral("empty")), QByteArray()));
        QByteArray digest("kept");
        QVERIFY(!converter.hashFile(path(QStringLiteral("empty")), digest));
        QCOMPARE(converter.getLastError(), CBlobConverter::eNone);
        QCOMPARE(digest, QByteArray("kept"));
        CMessageCapture capture;
        QVERIFY(!converter.hashFile(path(QStringLiteral("none")), digest));
        QCOMPARE(converter.getLastError(), CBlobConverter::eSourceMissing);
        QVERIFY(capture.contains(QStringLiteral("File does not exist: \"")));
    }

    void compressionFilter()
    {
        const QString filter = path(QStringLiteral("compFilters.txt"));
        QVERIFY(writeFile(filter, "  zip \n\n"));
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QVERIFY(converter.readInCompressionFilter(filter));
        QVERIFY(converter.readInCompressionFilter(filter));
        QCOMPARE(converter.getCompressionFilter(), QStringList({QStringLiteral("zip"), QStringLiteral("zip")}));

        const QByteArray data = patternData(3000);
        QVERIFY(writeFile(path(QStringLiteral("a.zip")), data));
        QVERIFY(writeFile(path(QStringLiteral("a.ZIP")), data));
        QByteArray key = kKey, iv;
        bool compressed = true;
        qint64 size;
        CMessageCapture capture;
        QVERIFY(converter.fileToBlob(path(QStringLiteral("a.zip")), path(QStringLiteral("zip.blob")), key, iv, compressed,
                                     size, true));
        QVERIFY(!compressed);
        QVERIFY(capture.contains(QStringLiteral("Skipping compression, because file type is filtered ... \"zip\"")));
        decodeBlob(path(QStringLiteral("zip.blob")), path(QStringLiteral("zip.out")), false);
        QCOMPARE(readFile(path(QStringLiteral("zip.out"))), data);

        QVERIFY(converter.fileToBlob(path(QStringLiteral("a.ZIP")), path(QStringLiteral("ZIP.blob")), key, iv, compressed,
                                     size, true));
        QVERIFY(compressed);

        QVERIFY(!converter.readInCompressionFilter(path(QStringLiteral("nofilter.txt"))));
        QVERIFY(capture.contains(QStringLiteral("Compression filter file does not exist \"")));
    }

    void compressedFileForm()
    {
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QVERIFY(writeFile(path(QStringLiteral("five")), "12345"));
        qint64 size = 0;
        QVERIFY(converter.compressFile(path(QStringLiteral("five")), path(QStringLiteral("five.z")), size, true));
        const QByteArray file = readFile(path(QStringLiteral("five.z")));
        QCOMPARE(size, qint64(file.size()));
        QCOMPARE(records(file), QList<QByteArray>{qCompress(QByteArray("12345"), 1)});
        QVERIFY(converter.decompressFile(path(QStringLiteral("five.z")), path(QStringLiteral("five.out")), true));
        QCOMPARE(readFile(path(QStringLiteral("five.out"))), QByteArray("12345"));

        // A compressed file cut short is no success, and leaves no half file behind.
        QVERIFY(writeFile(path(QStringLiteral("cut.z")), file.left(file.size() - 2)));
        QVERIFY(!converter.decompressFile(path(QStringLiteral("cut.z")), path(QStringLiteral("cut.out")), true));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("cut.out"))));
    }

    // The records of an encrypted file form one CBC cipher text; short
    // sources (no bytes from the update step) round-trip too.
    void encryptedFileForm_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("5 bytes") << 5;
        QTest::newRow("3 chunks") << 2500;
    }

    void encryptedFileForm()
    {
        QFETCH(int, size);
        CBlobConverter converter(1000, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        const QByteArray data = patternData(size, 11);
        QVERIFY(writeFile(path(QStringLiteral("plain")), data));
        QByteArray key = kKey, iv;
        qint64 written = 0;
        QVERIFY(converter.encryptFile(path(QStringLiteral("plain")), path(QStringLiteral("enc")), key, iv, written, true));
        const QList<QByteArray> parts = records(readFile(path(QStringLiteral("enc"))));
        QVERIFY(parts.size() >= 2);
        QCOMPARE(parts.first(), iv);
        QByteArray cipher;
        for (int i = 1; i < parts.size(); ++i)
            cipher += parts.at(i);
        const CToolProcess::TResult openssl = CToolProcess::openssl(
            {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
             QString::fromLatin1(kKey.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())},
            cipher);
        QVERIFY2(openssl.ok, openssl.errors.constData());
        QCOMPARE(openssl.output, data);
        QVERIFY(converter.decryptFile(path(QStringLiteral("enc")), path(QStringLiteral("dec")), kKey, true));
        QCOMPARE(readFile(path(QStringLiteral("dec"))), data);

        // A cipher text cut inside its last record restores nothing under the target's name.
        const QByteArray encrypted = readFile(path(QStringLiteral("enc")));
        QVERIFY(writeFile(path(QStringLiteral("cut.enc")), encrypted.left(encrypted.size() - 3)));
        QVERIFY(!converter.decryptFile(path(QStringLiteral("cut.enc")), path(QStringLiteral("cut.dec")), kKey, true));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("cut.dec"))));
    }

    void settingsChange()
    {
        CBlobConverter converter(kChunk, compressionSettings(), CEncryptionSettings(), CHasher::eMD5);
        QVERIFY(converter.setConversionSettings(1000, compressionSettings(9),
                                                CEncryptionSettings(CEncryptionSettings::eAES128), CHasher::eSHA256));
        const QByteArray data = patternData(900, 6);
        QByteArray key, iv, blob;
        qint64 size;
        CBlobConverter::TDigests digests;
        QVERIFY(converter.arrayToBlob(data, blob, key, iv, size, digests, true, false, true));
        QCOMPARE(key.size(), 16);
        QCOMPARE(digests.first, QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        const CToolProcess::TResult openssl = CToolProcess::openssl(
            {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
             QString::fromLatin1(key.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())},
            records(blob).at(1));
        QVERIFY2(openssl.ok, openssl.errors.constData());
        QCOMPARE(openssl.output, qCompress(data, 9));
    }
};

QTEST_GUILESS_MAIN(tst_CBlobConverter)
#include "tst_CBlobConverter.moc"
