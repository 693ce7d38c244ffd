#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "IniFile/CCompressionSettings.h"
#include "IniFile/CCompressor.h"
#include "cryptography/CCrypter.h"
#include "cryptography/CEncryptionSettings.h"
#include "cryptography/CHasher.h"

class QDataStream;
class QFile;
class QIODevice;

// Converts files and byte arrays to encrypted, compressed, chunked blobs and back.
//
// A blob is a data stream of byte-array records (a 32-bit big-endian length,
// then the bytes): the IV, then one record per chunk of the input, each the
// complete encryption (restarted from that IV) of the chunk's qCompress form,
// or of the chunk itself when it is not compressed. An empty input has an
// empty blob. The blob does not say whether it is compressed and carries no
// MAC; the writer reports the compression and the user keeps it.
//
// Since every chunk is encrypted from the IV on its own, a conversion of more
// than one chunk compresses and encrypts (or decrypts and restores) its chunks
// on a few threads of its own, with a few chunks in flight, and writes them in
// order: the bytes are those of the one-thread conversion. Reading, writing
// and both digests stay in the calling thread, in stream order. The threads
// end with the call. A conversion stops between two chunks when the calling
// worker thread is told to stop.
//
// Not thread-safe: one owner, one thread at a time.
class CBlobConverter
{
public:
    // The outcome of the last conversion; travels by value with the delayed
    // and skipped file-event signals.
    enum TConvertError : qint32
    {
        eNone = 0,
        eSourceMissing = 1,
        eTargetNotRemoved = 2,
        eTargetExists = 3,
        eCopyFailed = 4,
        eCompressionFailed = 5,
        eDecompressionFailed = 6,
        eEncryptionFailed = 7,
        eDecryptionFailed = 8
    };

    // Input digest first, output digest second.
    using TDigests = QPair<QByteArray, QByteArray>;

    // The values every converter of the system uses (with
    // CCompressionSettings::standardSettings(), default encryption settings).
    static constexpr qint64 kStandardChunkSize = 4194304;
    static constexpr CHasher::THashMode kStandardHashMode = CHasher::eMD5;
    static constexpr qint64 kMaxChunkSize = 256 * 1024 * 1024;
    static_assert(kMaxChunkSize <= CCompressor::kDefaultMaxRestoredSize, "every chunk written must restore");
    // Beyond four threads the calling thread's reading, writing and digests
    // set the pace, and every further chunk in flight costs memory.
    static constexpr int kMaxWorkerThreads = 4;
    // Chunks in flight beyond one per thread, so that no thread waits while
    // the calling thread writes a result.
    static constexpr int kExtraChunksInFlight = 1;

    CBlobConverter(qint64 chunkSize, const CCompressionSettings& compressionSettings,
                   const CEncryptionSettings& encryptionSettings, const CHasher::THashMode& hashMode);
    virtual ~CBlobConverter();
    CBlobConverter(const CBlobConverter&) = delete;
    CBlobConverter& operator=(const CBlobConverter&) = delete;

    bool setConversionSettings(qint64 chunkSize, const CCompressionSettings& compressionSettings,
                               const CEncryptionSettings& encryptionSettings, const CHasher::THashMode& hashMode);
    TConvertError getLastError() const { return m_LastError; }
    // Appends the suffixes listed in the file (one a line, no dot, letter case
    // counts) to those whose files are stored uncompressed.
    bool readInCompressionFilter(const QString& path);
    const QStringList& getCompressionFilter() const { return m_CompressionFilter; }
    // Threads for the chunks of a conversion of more than one chunk; 0 keeps
    // every chunk in the calling thread. The default is the number of cores,
    // up to kMaxWorkerThreads.
    void setWorkerThreads(int count);
    // The largest chunk a blob to restore may hold (the default is the
    // largest any writer makes). Blobs come from every member of a space:
    // a record or a chunk that states more is refused as damaged before
    // anything is reserved for it, so no stated length alone decides an
    // allocation.
    void setMaxRestoredChunkSize(qint64 bytes);
    qint64 getMaxRestoredChunkSize() const { return m_Compressor.getMaxRestoredSize(); }
    static qint64 maxRecordSize(qint64 chunkSize);
    int getWorkerThreads() const { return m_WorkerThreads; }
    static int defaultWorkerThreads();

    // An empty key or IV is replaced by a random one, handed back.
    bool fileToBlob(const QString& source, const QString& target, QByteArray& key, QByteArray& iv, bool& compressed,
                    qint64& blobSize, bool overwrite);
    bool fileToBlob(const QString& source, const QString& target, QByteArray& key, QByteArray& iv, bool& compressed,
                    qint64& blobSize, TDigests& digests, bool hashInput, bool hashOutput, bool overwrite);
    // decompress must be the compressed result reported when the blob was written.
    bool blobToFile(const QString& source, const QString& target, const QByteArray& key, bool decompress,
                    bool overwrite);
    bool blobToFile(const QString& source, const QString& target, const QByteArray& key, TDigests& digests,
                    bool hashInput, bool hashOutput, bool decompress, bool overwrite);
    bool arrayToBlob(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv, qint64& blobSize,
                     bool compress);
    bool arrayToBlob(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv, qint64& blobSize,
                     TDigests& digests, bool hashInput, bool hashOutput, bool compress);
    // Appends the restored bytes to out.
    bool blobToArray(const QByteArray& in, QByteArray& out, const QByteArray& key, bool decompress);
    bool blobToArray(const QByteArray& in, QByteArray& out, const QByteArray& key, TDigests& digests, bool hashInput,
                     bool hashOutput, bool decompress);
    bool hashFile(const QString& path, QByteArray& digest);

    // A data stream of qCompress records, one per chunk, without IV.
    bool compressFile(const QString& source, const QString& target, qint64& size, bool overwrite);
    bool decompressFile(const QString& source, const QString& target, bool overwrite);
    // The IV record, then the pieces of one running CBC encryption.
    bool encryptFile(const QString& source, const QString& target, QByteArray& key, QByteArray& iv, qint64& size,
                     bool overwrite);
    bool decryptFile(const QString& source, const QString& target, const QByteArray& key, bool overwrite);

private:
    struct TDigestRequest
    {
        TDigests* digests;
        bool input;
        bool output;
    };
    enum class TChunkRead
    {
        eChunk,
        eEnd,
        eFailed
    };
    using TReadChunk = std::function<TChunkRead(QByteArray& chunk)>;
    using TTakeResult = std::function<bool(TConvertError error, const QByteArray& result)>;
    using TTakeChunk = std::function<bool(const QByteArray& chunk)>;
    using TConvertFile = std::function<bool(QFile& source, QFile& target)>;
    using TRestoreRecord = std::function<bool(const QByteArray& record, QByteArray& restored)>;

    bool checkChunkSize() const;
    bool checkSourceAndTarget(const QString& source, const QString& target, bool overwrite, bool linkRule);
    bool isFiltered(const QString& fileName) const;
    bool copyFiltered(const QString& source, const QString& target);
    bool initEncryption(QByteArray& key, QByteArray& iv);
    bool initDecryption(const QByteArray& key, const QByteArray& iv);
    void restartHashers(const TDigestRequest& request);
    void deliverDigests(const TDigestRequest& request);
    bool readChunk(QIODevice& source, qint64 length, QByteArray& chunk, const QString& sourceName);
    // Reads the source's chunks in order and hands each over.
    bool forEachChunk(QIODevice& source, qint64 size, const QString& sourceName, const TTakeChunk& take);
    // Opens both files for a conversion and leaves the target only when the
    // conversion completed.
    bool convertFile(const QString& source, const QString& target, const TConvertFile& convert);
    // Writes each record of the stream, restored, to the target; false also
    // when the records end before the stream does; a record longer than any
    // chunk's is the error damaged.
    bool restoreRecords(QDataStream& in, qint64& consumed, QFile& target, TConvertError damaged,
                        const TRestoreRecord& restore);
    bool convertChunks(bool encoding, bool compressed, const QByteArray& key, const QByteArray& iv, bool manyChunks,
                       const QString& name, const TReadChunk& read, const TTakeResult& take);
    bool writeBlob(QIODevice& source, qint64 size, const QString& sourceName, QDataStream& out, QByteArray& key,
                   QByteArray& iv, bool compress, bool& compressed, const TDigestRequest& request);
    bool readBlob(QDataStream& in, qint64 size, QIODevice* targetFile, QByteArray* targetArray,
                  const QString& name, const QByteArray& key, bool decompress, const TDigestRequest& request,
                  qint64& consumed);
    bool fileToBlobImpl(const QString& source, const QString& target, QByteArray& key, QByteArray& iv,
                        bool& compressed, qint64& blobSize, const TDigestRequest& request, bool overwrite);
    bool blobToFileImpl(const QString& source, const QString& target, const QByteArray& key,
                        const TDigestRequest& request, bool decompress, bool overwrite);
    bool arrayToBlobImpl(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv, qint64& blobSize,
                         const TDigestRequest& request, bool compress);
    bool blobToArrayImpl(const QByteArray& in, QByteArray& out, const QByteArray& key, const TDigestRequest& request,
                         bool decompress);

    qint64 m_ChunkSize;
    CCompressor m_Compressor;
    CCompressionSettings m_CompressionSettings;
    CCrypter m_Crypter;
    CEncryptionSettings m_EncryptionSettings;
    QStringList m_CompressionFilter;
    TConvertError m_LastError;
    CHasher m_InputHasher;
    CHasher m_OutputHasher;
    CHasher::THashMode m_HashMode;
    int m_WorkerThreads;
    qint64 m_MaxRecordSize;
};

Q_DECLARE_METATYPE(CBlobConverter::TConvertError)
