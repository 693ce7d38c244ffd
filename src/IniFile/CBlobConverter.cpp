#include "IniFile/CBlobConverter.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
void logIncompleteBlob(qint64 bytesRead, qint64 size)
{
    KL_CRITICAL << "Streaming Error. Assuming incomplete blob ...";
    KL_CRITICAL << "bytesReadTotal:" << bytesRead;
    KL_CRITICAL << "SourceSize:" << size;
}

// A record cut short, a zero or null length and the end of the data all read
// as an empty array: the end of the records.
qint64 recordSize(const QByteArray& record)
{
    return record.isEmpty() ? 0 : 4 + record.size();
}

bool flushAndCheck(QFile& file, const QDataStream* stream)
{
    if ((stream && stream->status() != QDataStream::Ok) || !file.flush()) {
        KL_CRITICAL << "failed to write" << quoted(file.fileName());
        return false;
    }
    return true;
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

bool CBlobConverter::writeBlob(QIODevice& source, qint64 size, const QString& sourceName, QDataStream& out,
                               QByteArray& key, QByteArray& iv, bool compress, bool& compressed,
                               const TDigestRequest& request)
{
    if (!m_Crypter.initEncryption(key, iv)) {
        KL_CRITICAL << "failed to init encryption ...";
        m_LastError = eEncryptionFailed;
        return false;
    }
    out << iv;

    QByteArray chunk;
    chunk.reserve(static_cast<int>(qMin(m_ChunkSize, size)));
    QByteArray data;
    QByteArray record;
    bool ok = true;
    for (qint64 pos = 0; pos < size && ok; pos += m_ChunkSize) {
        if (!readChunk(source, qMin(m_ChunkSize, size - pos), chunk, sourceName))
            return false;
        if (request.input && !m_InputHasher.update(chunk, m_HashMode))
            return false;
        if (compress) {
            if (!m_Compressor.compress(chunk, data)) {
                m_LastError = eCompressionFailed;
                return false;
            }
            compressed = true;
        } else {
            compressed = false;
            data = chunk;
        }
        ok = m_Crypter.encryptAll(data, record);
        if (ok && request.output)
            ok = m_OutputHasher.update(record, m_HashMode);
        if (ok)
            out << record;
    }
    if (!ok) {
        m_LastError = eEncryptionFailed;
        return false;
    }
    return true;
}

bool CBlobConverter::readBlob(QDataStream& in, QIODevice* targetFile, QByteArray* targetArray,
                              const QString& targetName, const QByteArray& key, bool decompress,
                              const TDigestRequest& request, qint64& consumed)
{
    QByteArray iv;
    in >> iv;
    consumed = recordSize(iv);
    if (!m_Crypter.initDecryption(key, iv)) {
        KL_CRITICAL << "failed to init decryption ...";
        m_LastError = eDecryptionFailed;
        return false;
    }
    QByteArray record;
    QByteArray plain;
    QByteArray restored;
    for (;;) {
        in >> record;
        if (record.isEmpty())
            return true;
        consumed += recordSize(record);
        if (request.input && !m_InputHasher.update(record, m_HashMode))
            return false;
        if (!m_Crypter.decryptAll(record, plain)) {
            KL_CRITICAL << "failed to decrypt ...";
            m_LastError = eDecryptionFailed;
            return false;
        }
        const QByteArray* data = &plain;
        if (decompress) {
            if (!m_Compressor.decompress(plain, restored)) {
                m_LastError = eDecompressionFailed;
                return false;
            }
            data = &restored;
        }
        if (request.output && !m_OutputHasher.update(*data, m_HashMode))
            return false;
        if (targetArray) {
            targetArray->append(*data);
        } else if (targetFile->write(*data) != data->size()) {
            KL_CRITICAL << "failed to write" << quoted(targetName);
            return false;
        }
    }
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
    QFile targetFile(target);
    if (size == 0)
        return targetFile.open(QIODevice::WriteOnly);

    QFile sourceFile(source);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source);
        return false;
    }
    if (!targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target);
        return false;
    }
    restartHashers(request);
    QDataStream out(&targetFile);
    const bool written =
        writeBlob(sourceFile, size, source, out, key, iv, !filtered, compressed, request) && flushAndCheck(targetFile, &out);
    blobSize = targetFile.size();
    targetFile.close();
    sourceFile.close();
    if (!written) {
        // Only a blob that holds the whole source may stay behind under the target name.
        if (m_LastError == eNone)
            targetFile.remove();
        return false;
    }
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
    QFile targetFile(target);
    if (size == 0)
        return targetFile.open(QIODevice::WriteOnly);

    QFile sourceFile(source);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source);
        logIncompleteBlob(0, size);
        return false;
    }
    if (!targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target);
        logIncompleteBlob(0, size);
        return false;
    }
    restartHashers(request);
    QDataStream in(&sourceFile);
    qint64 consumed = 0;
    const bool ok = readBlob(in, &targetFile, nullptr, target, key, decompress, request, consumed) &&
                    flushAndCheck(targetFile, nullptr);
    targetFile.close();
    sourceFile.close();
    if (!ok)
        return false;
    if (consumed != size) {
        logIncompleteBlob(consumed, size);
        return false;
    }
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
    if (!readBlob(stream, nullptr, &out, QString(), key, decompress, request, consumed))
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
    QByteArray chunk;
    chunk.reserve(static_cast<int>(qMin(m_ChunkSize, size)));
    for (qint64 pos = 0; pos < size; pos += m_ChunkSize) {
        if (!readChunk(file, qMin(m_ChunkSize, size - pos), chunk, path))
            return false;
        if (!m_InputHasher.update(chunk, m_HashMode))
            return false;
    }
    file.close();
    return m_InputHasher.final(digest, m_HashMode);
}

bool CBlobConverter::compressFile(const QString& source, const QString& target, qint64& size, bool overwrite)
{
    size = 0;
    if (!checkSourceAndTarget(source, target, overwrite, false) || !checkChunkSize())
        return false;
    if (isFiltered(source)) {
        if (!QFile::copy(source, target)) {
            KL_CRITICAL << "Failed to copy file" << quoted(source) << quoted(target);
            m_LastError = eCopyFailed;
            return false;
        }
        size = QFileInfo(source).size();
        return true;
    }
    QFile sourceFile(source);
    QFile targetFile(target);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source);
        return false;
    }
    if (!targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target);
        return false;
    }
    QDataStream out(&targetFile);
    const qint64 sourceSize = sourceFile.size();
    QByteArray chunk;
    QByteArray data;
    for (qint64 pos = 0; pos < sourceSize; pos += m_ChunkSize) {
        if (!readChunk(sourceFile, qMin(m_ChunkSize, sourceSize - pos), chunk, source)) {
            targetFile.remove();
            return false;
        }
        if (!m_Compressor.compress(chunk, data)) {
            m_LastError = eCompressionFailed;
            return false;
        }
        out << data;
    }
    if (!flushAndCheck(targetFile, &out))
        return false;
    size = targetFile.size();
    return true;
}

bool CBlobConverter::decompressFile(const QString& source, const QString& target, bool overwrite)
{
    if (!checkSourceAndTarget(source, target, overwrite, false))
        return false;
    if (isFiltered(source)) {
        if (!QFile::copy(source, target)) {
            KL_CRITICAL << "Failed to copy file" << quoted(source) << quoted(target);
            m_LastError = eCopyFailed;
            return false;
        }
        return true;
    }
    QFile sourceFile(source);
    QFile targetFile(target);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source);
        return false;
    }
    if (!targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target);
        return false;
    }
    QDataStream in(&sourceFile);
    qint64 consumed = 0;
    QByteArray record;
    QByteArray data;
    for (;;) {
        in >> record;
        if (record.isEmpty())
            break;
        consumed += recordSize(record);
        if (!m_Compressor.decompress(record, data)) {
            m_LastError = eDecompressionFailed;
            return false;
        }
        if (targetFile.write(data) != data.size()) {
            KL_CRITICAL << "failed to write" << quoted(target);
            return false;
        }
    }
    if (consumed != sourceFile.size()) {
        logIncompleteBlob(consumed, sourceFile.size());
        return false;
    }
    return flushAndCheck(targetFile, nullptr);
}

bool CBlobConverter::encryptFile(const QString& source, const QString& target, QByteArray& key, QByteArray& iv,
                                 qint64& size, bool overwrite)
{
    size = 0;
    if (!checkSourceAndTarget(source, target, overwrite, false) || !checkChunkSize())
        return false;
    QFile sourceFile(source);
    QFile targetFile(target);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source);
        return false;
    }
    if (!targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target);
        return false;
    }
    QDataStream out(&targetFile);
    if (!m_Crypter.initEncryption(key, iv)) {
        KL_CRITICAL << "failed to init encryption ...";
        m_LastError = eEncryptionFailed;
        return false;
    }
    out << iv;
    const qint64 sourceSize = sourceFile.size();
    QByteArray chunk;
    QByteArray piece;
    for (qint64 pos = 0; pos < sourceSize; pos += m_ChunkSize) {
        if (!readChunk(sourceFile, qMin(m_ChunkSize, sourceSize - pos), chunk, source)) {
            targetFile.remove();
            return false;
        }
        if (!m_Crypter.encrypt(chunk, piece)) {
            KL_CRITICAL << "failed to encrypt ...";
            m_LastError = eEncryptionFailed;
            return false;
        }
        // An update step may hold back a short input; an empty record would
        // read as the end of the records.
        if (!piece.isEmpty())
            out << piece;
    }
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
}

bool CBlobConverter::decryptFile(const QString& source, const QString& target, const QByteArray& key, bool overwrite)
{
    if (!checkSourceAndTarget(source, target, overwrite, false))
        return false;
    QFile sourceFile(source);
    QFile targetFile(target);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << quoted(source);
        return false;
    }
    if (!targetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << quoted(target);
        return false;
    }
    QDataStream in(&sourceFile);
    QByteArray iv;
    in >> iv;
    qint64 consumed = recordSize(iv);
    if (!m_Crypter.initDecryption(key, iv)) {
        KL_CRITICAL << "failed to init decryption ...";
        m_LastError = eDecryptionFailed;
        return false;
    }
    QByteArray record;
    QByteArray piece;
    for (;;) {
        in >> record;
        if (record.isEmpty())
            break;
        consumed += recordSize(record);
        if (!m_Crypter.decrypt(record, piece)) {
            KL_CRITICAL << "failed to decrypt ...";
            m_LastError = eDecryptionFailed;
            return false;
        }
        if (targetFile.write(piece) != piece.size()) {
            KL_CRITICAL << "failed to write" << quoted(target);
            return false;
        }
    }
    if (consumed != sourceFile.size()) {
        logIncompleteBlob(consumed, sourceFile.size());
        return false;
    }
    if (!m_Crypter.decryptFinal(piece)) {
        KL_CRITICAL << "failed to finalize decryption ...";
        m_LastError = eDecryptionFailed;
        return false;
    }
    if (targetFile.write(piece) != piece.size()) {
        KL_CRITICAL << "failed to write" << quoted(target);
        return false;
    }
    return flushAndCheck(targetFile, nullptr);
}
