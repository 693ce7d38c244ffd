#include "IniFile/CBlobConverter.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <memory>
#include <vector>
#include <zlib.h>

#include "IniFile/CBlobChunkCodec.h"
#include "IniFile/CChunkWorkerPool.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"

namespace
{
void logIncompleteBlob(qint64 bytesRead, qint64 size)
{
    KL_CRITICAL << "Streaming Error. Assuming incomplete blob ...";
    KL_CRITICAL << "bytesReadTotal:" << bytesRead;
    KL_CRITICAL << "SourceSize:" << size;
}

enum class TRecordRead
{
    eRecord,
    eEnd,
    eTooLong
};

// A record cut short, a zero or null length and the end of the data all read
// as the end of the records. A length beyond what any writer gives is no end
// but a damaged stream, refused before anything is reserved for it. Read into
// record's own buffer, which a conversion keeps from record to record.
TRecordRead readRecord(QDataStream& in, QByteArray& record, qint64& consumed, qint64 maxLength)
{
    quint32 length = 0;
    in >> length;
    record.resize(0);
    if (in.status() != QDataStream::Ok || length == 0 || length == 0xFFFFFFFFu)
        return TRecordRead::eEnd;
    if (qint64(length) > maxLength) {
        KL_CRITICAL << "a record states" << length << "bytes, more than any chunk's record of at most" << maxLength;
        return TRecordRead::eTooLong;
    }
    if (qint64(length) > in.device()->bytesAvailable())
        return TRecordRead::eEnd;
    record.resize(int(length));
    if (in.readRawData(record.data(), int(length)) != int(length)) {
        record.resize(0);
        return TRecordRead::eEnd;
    }
    consumed += 4 + qint64(length);
    return TRecordRead::eRecord;
}

bool flushAndCheck(QFile& file, const QDataStream* stream)
{
    if ((stream && stream->status() != QDataStream::Ok) || !file.flush()) {
        KL_CRITICAL << "failed to write" << quoted(file.fileName());
        return false;
    }
    return true;
}

bool writeAll(QIODevice& target, const QByteArray& data, const QString& name)
{
    if (target.write(data) == data.size())
        return true;
    KL_CRITICAL << "failed to write" << quoted(name);
    return false;
}

bool openSourceAndTarget(QFile& source, QFile& target)
{
    if (!source.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source.fileName());
        return false;
    }
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target.fileName());
        return false;
    }
    return true;
}

// Removes a target that a conversion opened and did not complete, also when
// the calling thread unwinds for a cancellation: only a whole blob or a
// whole file is ever left under the target's name.
class TPartialTarget
{
public:
    explicit TPartialTarget(QFile& file)
        : m_File(file)
    {
    }
    ~TPartialTarget()
    {
        if (m_Complete)
            return;
        m_File.close();
        m_File.remove();
    }
    TPartialTarget(const TPartialTarget&) = delete;
    TPartialTarget& operator=(const TPartialTarget&) = delete;
    void complete() { m_Complete = true; }

private:
    QFile& m_File;
    bool m_Complete = false;
};

// Each thread builds its own crypter with the blob's key and IV; the
// compressor keeps no state and is shared.
CChunkWorkerPool::TTransformFactory workerCodec(const CEncryptionSettings& settings, const CCompressor& compressor,
                                                bool encoding, bool compressed, const QByteArray& key,
                                                const QByteArray& iv)
{
    const CCompressor* shared = &compressor;
    return [settings, shared, encoding, compressed, key, iv]() -> CChunkWorkerPool::TTransform {
        auto crypter = std::make_shared<CCrypter>(settings);
        QByteArray threadKey = key;
        QByteArray threadIV = iv;
        const bool ready =
            encoding ? crypter->initEncryption(threadKey, threadIV) : crypter->initDecryption(threadKey, threadIV);
        auto codec = std::make_shared<CBlobChunkCodec>(*crypter, *shared, compressed);
        return [crypter, codec, encoding, ready](QByteArray& data) -> int {
            if (!ready)
                return encoding ? CBlobConverter::eEncryptionFailed : CBlobConverter::eDecryptionFailed;
            return encoding ? codec->encode(data) : codec->decode(data);
        };
    };
}
} // namespace

CBlobConverter::CBlobConverter(qint64 chunkSize, const CCompressionSettings& compressionSettings,
                               const CEncryptionSettings& encryptionSettings, const CHasher::THashMode& hashMode)
    : m_ChunkSize(chunkSize)
    , m_Compressor(compressionSettings)
    , m_CompressionSettings(compressionSettings)
    , m_Crypter(encryptionSettings)
    , m_EncryptionSettings(encryptionSettings)
    , m_LastError(eNone)
    , m_HashMode(hashMode)
    , m_WorkerThreads(defaultWorkerThreads())
    , m_MaxRecordSize(maxRecordSize(m_Compressor.getMaxRestoredSize()))
{
    m_InputHasher.initHashMode(m_HashMode);
    m_OutputHasher.initHashMode(m_HashMode);
}

CBlobConverter::~CBlobConverter() = default;

bool CBlobConverter::setConversionSettings(qint64 chunkSize, const CCompressionSettings& compressionSettings,
                                           const CEncryptionSettings& encryptionSettings,
                                           const CHasher::THashMode& hashMode)
{
    m_ChunkSize = chunkSize;
    m_CompressionSettings = compressionSettings;
    m_EncryptionSettings = encryptionSettings;
    m_HashMode = hashMode;
    m_Compressor.setCompressionSettings(m_CompressionSettings);
    m_Crypter.setEncryptionSettings(m_EncryptionSettings);
    m_InputHasher.initHashMode(m_HashMode);
    m_OutputHasher.initHashMode(m_HashMode);
    return true;
}

void CBlobConverter::setMaxRestoredChunkSize(qint64 bytes)
{
    m_Compressor.setMaxRestoredSize(bytes);
    m_MaxRecordSize = maxRecordSize(m_Compressor.getMaxRestoredSize());
}

qint64 CBlobConverter::maxRecordSize(qint64 chunkSize)
{
    // A chunk's qCompress form, padded to the next cipher block; a chunk kept
    // uncompressed is shorter.
    return qint64(compressBound(uLong(chunkSize))) + 4 + 16;
}

int CBlobConverter::defaultWorkerThreads()
{
    return qBound(1, QThread::idealThreadCount(), kMaxWorkerThreads);
}

void CBlobConverter::setWorkerThreads(int count)
{
    m_WorkerThreads = qBound(0, count, kMaxWorkerThreads);
}

bool CBlobConverter::readInCompressionFilter(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        KL_CRITICAL << "Compression filter file does not exist" << quoted(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KL_CRITICAL << "Error opening compression filter file" << quoted(path);
        return false;
    }
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        const QString suffix = line.trimmed();
        if (!suffix.isEmpty())
            m_CompressionFilter.append(suffix);
    }
    return true;
}

bool CBlobConverter::checkChunkSize() const
{
    // A chunk loop with no progress would never end, and a chunk must fit
    // into one byte array.
    const bool valid = m_ChunkSize > 0 && m_ChunkSize <= kMaxChunkSize;
    KL_CRITICAL_ASSERT(valid);
    return valid;
}

bool CBlobConverter::checkSourceAndTarget(const QString& source, const QString& target, bool overwrite, bool linkRule)
{
    m_LastError = eNone;
    const QFileInfo sourceInfo(source);
    const bool link = linkRule && source.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive) && sourceInfo.size() > 0;
    if (!sourceInfo.exists() && !link) {
        KL_CRITICAL << "Source file does not exist" << quoted(source);
        m_LastError = eSourceMissing;
        return false;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        if (!overwrite) {
            KL_CRITICAL << "Target file allready exists" << quoted(target);
            m_LastError = eTargetExists;
            return false;
        }
        // Overwriting the source with its own conversion would lose it.
        if (sourceInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath()) {
            KL_CRITICAL << "Source and target are the same file" << quoted(target);
            m_LastError = eTargetExists;
            return false;
        }
        if (!QFile::remove(target)) {
            KL_CRITICAL << "Error deleting existing target file" << quoted(target);
            m_LastError = eTargetNotRemoved;
            return false;
        }
    }
    return true;
}

bool CBlobConverter::isFiltered(const QString& fileName) const
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (!m_CompressionFilter.contains(suffix, Qt::CaseSensitive))
        return false;
    KL_WARNING << "Skipping compression, because file type is filtered ..." << quoted(suffix);
    return true;
}

bool CBlobConverter::copyFiltered(const QString& source, const QString& target)
{
    if (QFile::copy(source, target))
        return true;
    KL_CRITICAL << "Failed to copy file" << quoted(source) << quoted(target);
    m_LastError = eCopyFailed;
    return false;
}

bool CBlobConverter::initEncryption(QByteArray& key, QByteArray& iv)
{
    if (m_Crypter.initEncryption(key, iv))
        return true;
    KL_CRITICAL << "failed to init encryption ...";
    m_LastError = eEncryptionFailed;
    return false;
}

bool CBlobConverter::initDecryption(const QByteArray& key, const QByteArray& iv)
{
    if (m_Crypter.initDecryption(key, iv))
        return true;
    KL_CRITICAL << "failed to init decryption ...";
    m_LastError = eDecryptionFailed;
    return false;
}

void CBlobConverter::restartHashers(const TDigestRequest& request)
{
    // Also after a conversion that failed half-way: every conversion starts
    // with empty running digests.
    if (request.input)
        m_InputHasher.initHashMode(m_HashMode);
    if (request.output)
        m_OutputHasher.initHashMode(m_HashMode);
}

void CBlobConverter::deliverDigests(const TDigestRequest& request)
{
    if (request.input)
        m_InputHasher.final(request.digests->first, m_HashMode);
    if (request.output)
        m_OutputHasher.final(request.digests->second, m_HashMode);
}

bool CBlobConverter::readChunk(QIODevice& source, qint64 length, QByteArray& chunk, const QString& sourceName)
{
    chunk.resize(static_cast<int>(length));
    const qint64 got = source.read(chunk.data(), length);
    if (got == length)
        return true;
    // A file that shrinks or fails while it is read must never give a blob
    // that passes for its content.
    KL_CRITICAL << "Source changed or failed while reading" << quoted(sourceName) << "expected" << length << "got"
                << got;
    return false;
}

bool CBlobConverter::convertChunks(bool encoding, bool compressed, const QByteArray& key, const QByteArray& iv,
                                   bool manyChunks, const QString& name, const TReadChunk& read,
                                   const TTakeResult& take)
{
    CBlobChunkCodec codec(m_Crypter, m_Compressor, compressed);
    std::unique_ptr<CChunkWorkerPool> pool;
    if (manyChunks && m_WorkerThreads > 0) {
        pool = std::make_unique<CChunkWorkerPool>(
            m_WorkerThreads, m_WorkerThreads + kExtraChunksInFlight,
            workerCodec(m_EncryptionSettings, m_Compressor, encoding, compressed, key, iv));
    }
    // The buffers of chunks whose results are written, for the next chunks.
    std::vector<QByteArray> spare;
    QByteArray chunk;
    bool first = true;
    bool inputLeft = true;
    for (;;) {
        if (inputLeft && !(pool && pool->isFull())) {
            if (pool && !spare.empty()) {
                chunk.swap(spare.back());
                spare.pop_back();
            }
            const TChunkRead got = read(chunk);
            if (got == TChunkRead::eFailed)
                return false;
            if (got == TChunkRead::eEnd) {
                inputLeft = false;
                continue;
            }
            // A worker told to stop ends a long conversion at the next chunk,
            // not after the whole file.
            if (!first && !CBasicThread::isCurrentThreadRunning()) {
                KL_WARNING << "conversion aborted, the thread is stopping ..." << quoted(name);
                return false;
            }
            first = false;
            if (pool) {
                pool->submit(std::move(chunk));
                chunk = QByteArray();
                continue;
            }
            const TConvertError error = encoding ? codec.encode(chunk) : codec.decode(chunk);
            if (!take(error, chunk))
                return false;
        } else if (pool && !pool->isEmpty()) {
            CChunkWorkerPool::TResult next = pool->takeNext();
            if (!take(static_cast<TConvertError>(next.error), next.data))
                return false;
            spare.push_back(std::move(next.data));
        } else {
            return true;
        }
    }
}

bool CBlobConverter::writeBlob(QIODevice& source, qint64 size, const QString& sourceName, QDataStream& out,
                               QByteArray& key, QByteArray& iv, bool compress, bool& compressed,
                               const TDigestRequest& request)
{
    if (!initEncryption(key, iv))
        return false;
    out << iv;

    qint64 pos = 0;
    const auto read = [&](QByteArray& chunk) {
        if (pos >= size)
            return TChunkRead::eEnd;
        const qint64 length = qMin(m_ChunkSize, size - pos);
        if (!readChunk(source, length, chunk, sourceName))
            return TChunkRead::eFailed;
        pos += length;
        if (request.input && !m_InputHasher.update(chunk, m_HashMode))
            return TChunkRead::eFailed;
        return TChunkRead::eChunk;
    };
    const auto take = [&](TConvertError error, const QByteArray& record) {
        // The compression of this chunk went well when only its encryption failed.
        if (error == eNone || error == eEncryptionFailed)
            compressed = compress;
        if (error != eNone) {
            m_LastError = error;
            return false;
        }
        if (request.output && !m_OutputHasher.update(record, m_HashMode)) {
            m_LastError = eEncryptionFailed;
            return false;
        }
        out << record;
        return true;
    };
    return convertChunks(true, compress, key, iv, size > m_ChunkSize, sourceName, read, take);
}

bool CBlobConverter::readBlob(QDataStream& in, qint64 size, QIODevice* targetFile, QByteArray* targetArray,
                              const QString& name, const QByteArray& key, bool decompress,
                              const TDigestRequest& request, qint64& consumed)
{
    QByteArray iv;
    in >> iv;
    consumed = iv.isEmpty() ? 0 : 4 + iv.size();
    if (!initDecryption(key, iv))
        return false;

    const auto read = [&](QByteArray& record) {
        switch (readRecord(in, record, consumed, m_MaxRecordSize)) {
        case TRecordRead::eEnd:
            return TChunkRead::eEnd;
        case TRecordRead::eTooLong:
            m_LastError = eDecryptionFailed;
            return TChunkRead::eFailed;
        case TRecordRead::eRecord:
            break;
        }
        if (request.input && !m_InputHasher.update(record, m_HashMode))
            return TChunkRead::eFailed;
        return TChunkRead::eChunk;
    };
    const auto take = [&](TConvertError error, const QByteArray& data) {
        if (error == eDecryptionFailed) {
            KL_CRITICAL << "failed to decrypt ...";
        }
        if (error != eNone) {
            m_LastError = error;
            return false;
        }
        if (request.output && !m_OutputHasher.update(data, m_HashMode))
            return false;
        if (!targetArray)
            return writeAll(*targetFile, data, name);
        targetArray->append(data);
        return true;
    };
    return convertChunks(false, decompress, key, iv, size > m_ChunkSize, name, read, take);
}

bool CBlobConverter::fileToBlob(const QString& source, const QString& target, QByteArray& key, QByteArray& iv,
                                bool& compressed, qint64& blobSize, bool overwrite)
{
    return fileToBlobImpl(source, target, key, iv, compressed, blobSize, TDigestRequest{nullptr, false, false},
                          overwrite);
}

bool CBlobConverter::fileToBlob(const QString& source, const QString& target, QByteArray& key, QByteArray& iv,
                                bool& compressed, qint64& blobSize, TDigests& digests, bool hashInput,
                                bool hashOutput, bool overwrite)
{
    return fileToBlobImpl(source, target, key, iv, compressed, blobSize, TDigestRequest{&digests, hashInput, hashOutput},
                          overwrite);
}

bool CBlobConverter::fileToBlobImpl(const QString& source, const QString& target, QByteArray& key, QByteArray& iv,
                                    bool& compressed, qint64& blobSize, const TDigestRequest& request, bool overwrite)
{
    blobSize = 0;
    if (!checkSourceAndTarget(source, target, overwrite, true) || !checkChunkSize())
        return false;
    const bool filtered = isFiltered(source);
    const qint64 size = QFileInfo(source).size();
    if (size == 0)
        return QFile(target).open(QIODevice::WriteOnly);

    restartHashers(request);
    const bool written = convertFile(source, target, [&](QFile& sourceFile, QFile& targetFile) {
        QDataStream out(&targetFile);
        const bool complete = writeBlob(sourceFile, size, source, out, key, iv, !filtered, compressed, request) &&
                              flushAndCheck(targetFile, &out);
        blobSize = targetFile.size();
        return complete;
    });
    if (!written)
        return false;
    deliverDigests(request);
    return true;
}

bool CBlobConverter::blobToFile(const QString& source, const QString& target, const QByteArray& key, bool decompress,
                                bool overwrite)
{
    return blobToFileImpl(source, target, key, TDigestRequest{nullptr, false, false}, decompress, overwrite);
}

bool CBlobConverter::blobToFile(const QString& source, const QString& target, const QByteArray& key,
                                TDigests& digests, bool hashInput, bool hashOutput, bool decompress, bool overwrite)
{
    return blobToFileImpl(source, target, key, TDigestRequest{&digests, hashInput, hashOutput}, decompress, overwrite);
}

bool CBlobConverter::blobToFileImpl(const QString& source, const QString& target, const QByteArray& key,
                                    const TDigestRequest& request, bool decompress, bool overwrite)
{
    if (!checkSourceAndTarget(source, target, overwrite, false))
        return false;
    const qint64 size = QFileInfo(source).size();
    if (size == 0)
        return QFile(target).open(QIODevice::WriteOnly);

    restartHashers(request);
    bool opened = false;
    const bool restored = convertFile(source, target, [&](QFile& sourceFile, QFile& targetFile) {
        opened = true;
        QDataStream in(&sourceFile);
        qint64 consumed = 0;
        if (!readBlob(in, size, &targetFile, nullptr, target, key, decompress, request, consumed) ||
            !flushAndCheck(targetFile, nullptr))
            return false;
        if (consumed != size) {
            logIncompleteBlob(consumed, size);
            return false;
        }
        return true;
    });
    if (!opened)
        logIncompleteBlob(0, size);
    if (!restored)
        return false;
    deliverDigests(request);
    return true;
}

bool CBlobConverter::arrayToBlob(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv,
                                 qint64& blobSize, bool compress)
{
    return arrayToBlobImpl(in, out, key, iv, blobSize, TDigestRequest{nullptr, false, false}, compress);
}

bool CBlobConverter::arrayToBlob(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv,
                                 qint64& blobSize, TDigests& digests, bool hashInput, bool hashOutput, bool compress)
{
    return arrayToBlobImpl(in, out, key, iv, blobSize, TDigestRequest{&digests, hashInput, hashOutput}, compress);
}

bool CBlobConverter::arrayToBlobImpl(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv,
                                     qint64& blobSize, const TDigestRequest& request, bool compress)
{
    m_LastError = eNone;
    blobSize = 0;
    if (in.isEmpty())
        return true;
    if (!checkChunkSize())
        return false;
    QBuffer source;
    source.setData(in);
    source.open(QIODevice::ReadOnly);
    restartHashers(request);
    bool compressed = false;
    bool ok;
    {
        QDataStream stream(&out, QIODevice::WriteOnly);
        ok = writeBlob(source, in.size(), QStringLiteral("byte array"), stream, key, iv, compress, compressed, request);
    }
    blobSize = out.size();
    if (!ok)
        return false;
    deliverDigests(request);
    return true;
}

bool CBlobConverter::blobToArray(const QByteArray& in, QByteArray& out, const QByteArray& key, bool decompress)
{
    return blobToArrayImpl(in, out, key, TDigestRequest{nullptr, false, false}, decompress);
}

bool CBlobConverter::blobToArray(const QByteArray& in, QByteArray& out, const QByteArray& key, TDigests& digests,
                                 bool hashInput, bool hashOutput, bool decompress)
{
    return blobToArrayImpl(in, out, key, TDigestRequest{&digests, hashInput, hashOutput}, decompress);
}

bool CBlobConverter::blobToArrayImpl(const QByteArray& in, QByteArray& out, const QByteArray& key,
                                     const TDigestRequest& request, bool decompress)
{
    m_LastError = eNone;
    if (in.isEmpty())
        return true;
    restartHashers(request);
    QDataStream stream(in);
    qint64 consumed = 0;
    if (!readBlob(stream, in.size(), nullptr, &out, QStringLiteral("byte array"), key, decompress, request, consumed))
        return false;
    // A message body cut short must not pass for the whole body.
    if (consumed != in.size()) {
        logIncompleteBlob(consumed, in.size());
        return false;
    }
    deliverDigests(request);
    return true;
}

bool CBlobConverter::hashFile(const QString& path, QByteArray& digest)
{
    m_LastError = eNone;
    const QFileInfo info(path);
    if (!info.exists()) {
        KL_CRITICAL << "File does not exist:" << quoted(path);
        m_LastError = eSourceMissing;
        return false;
    }
    const qint64 size = info.size();
    if (size == 0 || !checkChunkSize())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "failed to open file:" << quoted(path);
        return false;
    }
    const TDigestRequest request{nullptr, true, false};
    restartHashers(request);
    const auto hash = [&](const QByteArray& chunk) { return m_InputHasher.update(chunk, m_HashMode); };
    if (!forEachChunk(file, size, path, hash))
        return false;
    file.close();
    return m_InputHasher.final(digest, m_HashMode);
}

bool CBlobConverter::forEachChunk(QIODevice& source, qint64 size, const QString& sourceName, const TTakeChunk& take)
{
    QByteArray chunk;
    chunk.reserve(static_cast<int>(qMin(m_ChunkSize, size)));
    for (qint64 pos = 0; pos < size; pos += m_ChunkSize) {
        if (!readChunk(source, qMin(m_ChunkSize, size - pos), chunk, sourceName) || !take(chunk))
            return false;
    }
    return true;
}

bool CBlobConverter::convertFile(const QString& source, const QString& target, const TConvertFile& convert)
{
    QFile sourceFile(source);
    QFile targetFile(target);
    if (!openSourceAndTarget(sourceFile, targetFile))
        return false;
    TPartialTarget partial(targetFile);
    if (!convert(sourceFile, targetFile))
        return false;
    partial.complete();
    return true;
}

bool CBlobConverter::restoreRecords(QDataStream& in, qint64& consumed, QFile& target, TConvertError damaged,
                                    const TRestoreRecord& restore)
{
    QByteArray record;
    QByteArray data;
    for (;;) {
        const TRecordRead got = readRecord(in, record, consumed, m_MaxRecordSize);
        if (got == TRecordRead::eEnd)
            break;
        if (got == TRecordRead::eTooLong) {
            m_LastError = damaged;
            return false;
        }
        if (!restore(record, data) || !writeAll(target, data, target.fileName()))
            return false;
    }
    const qint64 size = in.device()->size();
    if (consumed != size) {
        logIncompleteBlob(consumed, size);
        return false;
    }
    return true;
}

bool CBlobConverter::compressFile(const QString& source, const QString& target, qint64& size, bool overwrite)
{
    size = 0;
    if (!checkSourceAndTarget(source, target, overwrite, false) || !checkChunkSize())
        return false;
    if (isFiltered(source)) {
        if (!copyFiltered(source, target))
            return false;
        size = QFileInfo(source).size();
        return true;
    }
    return convertFile(source, target, [&](QFile& sourceFile, QFile& targetFile) {
        QDataStream out(&targetFile);
        QByteArray data;
        const bool compressed = forEachChunk(sourceFile, sourceFile.size(), source, [&](const QByteArray& chunk) {
            if (!m_Compressor.compress(chunk, data)) {
                m_LastError = eCompressionFailed;
                return false;
            }
            out << data;
            return true;
        });
        if (!compressed || !flushAndCheck(targetFile, &out))
            return false;
        size = targetFile.size();
        return true;
    });
}

bool CBlobConverter::decompressFile(const QString& source, const QString& target, bool overwrite)
{
    if (!checkSourceAndTarget(source, target, overwrite, false))
        return false;
    if (isFiltered(source))
        return copyFiltered(source, target);
    return convertFile(source, target, [&](QFile& sourceFile, QFile& targetFile) {
        QDataStream in(&sourceFile);
        qint64 consumed = 0;
        const bool restored =
            restoreRecords(in, consumed, targetFile, eDecompressionFailed, [&](const QByteArray& record, QByteArray& data) {
            if (m_Compressor.decompress(record, data))
                return true;
            m_LastError = eDecompressionFailed;
            return false;
        });
        return restored && flushAndCheck(targetFile, nullptr);
    });
}

bool CBlobConverter::encryptFile(const QString& source, const QString& target, QByteArray& key, QByteArray& iv,
                                 qint64& size, bool overwrite)
{
    size = 0;
    if (!checkSourceAndTarget(source, target, overwrite, false) || !checkChunkSize())
        return false;
    return convertFile(source, target, [&](QFile& sourceFile, QFile& targetFile) {
        QDataStream out(&targetFile);
        if (!initEncryption(key, iv))
            return false;
        out << iv;
        QByteArray piece;
        const bool encrypted = forEachChunk(sourceFile, sourceFile.size(), source, [&](const QByteArray& chunk) {
            if (!m_Crypter.encrypt(chunk, piece)) {
                KL_CRITICAL << "failed to encrypt ...";
                m_LastError = eEncryptionFailed;
                return false;
            }
            // An update step may hold back a short input; an empty record would
            // read as the end of the records.
            if (!piece.isEmpty())
                out << piece;
            return true;
        });
        if (!encrypted)
            return false;
        if (!m_Crypter.encryptFinal(piece)) {
            KL_CRITICAL << "failed to finalize encryption ...";
            m_LastError = eEncryptionFailed;
            return false;
        }
        out << piece;
        if (!flushAndCheck(targetFile, &out))
            return false;
        size = targetFile.size();
        return true;
    });
}

bool CBlobConverter::decryptFile(const QString& source, const QString& target, const QByteArray& key, bool overwrite)
{
    if (!checkSourceAndTarget(source, target, overwrite, false))
        return false;
    return convertFile(source, target, [&](QFile& sourceFile, QFile& targetFile) {
        QDataStream in(&sourceFile);
        QByteArray iv;
        in >> iv;
        qint64 consumed = iv.isEmpty() ? 0 : 4 + iv.size();
        if (!initDecryption(key, iv))
            return false;
        const auto decrypt = [&](const QByteArray& record, QByteArray& piece) {
            if (m_Crypter.decrypt(record, piece))
                return true;
            KL_CRITICAL << "failed to decrypt ...";
            m_LastError = eDecryptionFailed;
            return false;
        };
        const bool restored = restoreRecords(in, consumed, targetFile, eDecryptionFailed, decrypt);
        if (!restored)
            return false;
        QByteArray piece;
        if (!m_Crypter.decryptFinal(piece)) {
            KL_CRITICAL << "failed to finalize decryption ...";
            m_LastError = eDecryptionFailed;
            return false;
        }
        return writeAll(targetFile, piece, target) && flushAndCheck(targetFile, nullptr);
    });
}
