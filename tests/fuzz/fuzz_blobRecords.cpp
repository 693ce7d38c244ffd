// Fuzz target of the blob readers: whatever bytes another member of a space
// stored as a blob, restoring them ends in a result or an error, reserves
// memory only by what the bytes really hold, and a blob the converter wrote
// restores to its input.
//
// The first byte picks the reader:
//   0, 1  blobToArray of the rest (decompressing, or not)
//   2     CCompressor::decompress of the rest
//   3     CBlobChunkCodec::decode of the rest as one record
//   4     the rest as the plain text of one record, encrypted here: the
//         decompression behind a decryption that succeeds
//   5     the rest as a chunk: written as a blob and read back, unchanged
#include <QByteArray>
#include <QDataStream>
#include <cstdint>
#include <cstdlib>

#include "IniFile/CBlobChunkCodec.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressor.h"
#include "cryptography/CCrypter.h"
#include "fuzzSeeds.h"

namespace
{
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray kIV = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
// Small enough that every stated length the fuzzer finds can be tested
// against it, large enough for the seeds.
constexpr qint64 kRestoreLimit = 1 << 20;

CBlobConverter& converter()
{
    static CBlobConverter* instance = [] {
        auto* c = new CBlobConverter(4096, CCompressionSettings(CCompressionSettings::kStandardSize, 1, QString()),
                                     CEncryptionSettings(), CHasher::eMD5);
        c->setWorkerThreads(0);
        c->setMaxRestoredChunkSize(kRestoreLimit);
        return c;
    }();
    return *instance;
}

QByteArray blobOf(const QByteArray& data, bool compress)
{
    QByteArray key = kKey, iv = kIV, blob;
    qint64 size = 0;
    converter().arrayToBlob(data, blob, key, iv, size, compress);
    return blob;
}

QByteArray recordsOf(const QByteArray& body)
{
    QByteArray blob;
    QDataStream stream(&blob, QIODevice::WriteOnly);
    stream << kIV << body;
    return blob;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::quiet);
    const QByteArray text = QByteArray("chunk of a file ").repeated(40);
    QByteArray compressed = qCompress(text, 1);
    CCompressor compressor(CCompressionSettings(CCompressionSettings::kStandardSize, 1, QString()));
    fuzz::writeSeeds({fuzz::withMode(0, blobOf(text, true)), fuzz::withMode(0, blobOf(text.repeated(12), true)),
                      fuzz::withMode(1, blobOf(text, false)), fuzz::withMode(2, compressed),
                      fuzz::withMode(2, QByteArray::fromHex("2410a1c3") + compressed.mid(4)),
                      fuzz::withMode(3, blobOf(text, true).mid(24)), fuzz::withMode(4, compressed),
                      fuzz::withMode(5, text)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char mode = char(data[0] % 6);
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    CBlobConverter& blobs = converter();
    QByteArray out;
    switch (mode) {
    case 0:
    case 1: {
        const bool restored = blobs.blobToArray(bytes, out, kKey, mode == 0);
        fuzz::require(!restored || mode == 0 || out.size() <= bytes.size(), "decryption gives no more than it read");
        break;
    }
    case 2: {
        CCompressor compressor(CCompressionSettings(CCompressionSettings::kStandardSize, 1, QString()));
        compressor.setMaxRestoredSize(kRestoreLimit);
        const bool restored = compressor.decompress(bytes, out);
        fuzz::require(restored ? !out.isEmpty() && out.size() <= kRestoreLimit : out.isEmpty(),
                      "a restored chunk within the limit, nothing from a refused one");
        fuzz::require(out.capacity() <= kRestoreLimit + 64, "no reservation beyond the limit");
        break;
    }
    case 3: {
        CCrypter crypter;
        fuzz::require(crypter.initDecryption(kKey, kIV), "the crypter takes the key");
        CCompressor compressor(CCompressionSettings(CCompressionSettings::kStandardSize, 1, QString()));
        compressor.setMaxRestoredSize(kRestoreLimit);
        CBlobChunkCodec codec(crypter, compressor, true);
        out = bytes;
        fuzz::require(codec.decode(out) != CBlobConverter::eNone || out.size() <= kRestoreLimit,
                      "a decoded record within the limit");
        break;
    }
    case 4: {
        CCrypter crypter;
        QByteArray key = kKey, iv = kIV, record;
        fuzz::require(crypter.initEncryption(key, iv) && crypter.encryptAll(bytes, record), "the record is encrypted");
        const bool ok = blobs.blobToArray(recordsOf(record), out, kKey, true);
        // An empty plain text counts as a failed decryption.
        fuzz::require(ok || bytes.isEmpty() || blobs.getLastError() == CBlobConverter::eDecompressionFailed,
                      "a record that decrypts fails only in its decompression");
        fuzz::require(!ok || out.size() <= kRestoreLimit, "a restored chunk within the limit");
        break;
    }
    default:
        for (const bool compress : {true, false}) {
            out.clear();
            fuzz::require(bytes.isEmpty() || (blobs.blobToArray(blobOf(bytes, compress), out, kKey, compress) && out == bytes),
                          "a written blob restores to its input");
        }
        break;
    }
    return 0;
}
