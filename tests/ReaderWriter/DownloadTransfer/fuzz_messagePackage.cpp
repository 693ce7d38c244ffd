// Fuzz target of the package reader: any bytes are read as a downloaded
// message package file, its body decrypted as the download listener does,
// then the blob section. The reader may refuse the bytes only by its results
// and logs.
//
// The first byte picks the body's form: 0 the file as downloaded (the body a
// blob under the space key), 1 a plain body, encrypted here before the same
// decryption, so that the fuzzer reaches the messages behind it.
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "CMessagePackageBuilder.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/DownloadTransfer/CMessagePackageReader.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const QByteArray kSpaceKey = QByteArray::fromHex("101112131415161718191a1b1c1d1e1f000102030405060708090a0b0c0d0e0f");

// As the download listener's: the standard chunk size, one thread.
CBlobConverter& converter()
{
    static CBlobConverter* instance = [] {
        auto* c = new CBlobConverter(CBlobConverter::kStandardChunkSize,
                                     CCompressionSettings(CCompressionSettings::kStandardSize, 1, QString()),
                                     CEncryptionSettings(), CHasher::eMD5);
        c->setWorkerThreads(0);
        return c;
    }();
    return *instance;
}

QByteArray encrypted(const QByteArray& body)
{
    QByteArray key = kSpaceKey, iv, blob;
    qint64 size = 0;
    converter().arrayToBlob(body, blob, key, iv, size, true);
    return blob;
}

const auto kPlain = [](const QByteArray& body) { return body; };
const auto kEncrypted = [](const QByteArray& body) { return encrypted(body); };

void writeSeed(const QString& folder, int number, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed_%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    CMessagePackageBuilder package(QStringLiteral("DEV"));
    CEventVersionCreated* version = new CEventVersionCreated();
    CEventFileInfo* info = new CEventFileInfo();
    info->setArchiveSizeInBytes(3);
    version->setFileInfo(info);
    package.add(version, AClientMessage::C_FLAG_INCLUDED_BLOB, "abc");
    CEventFolderDeleted* deleted = new CEventFolderDeleted();
    deleted->addLocalFileIDs({1, 2});
    package.add(deleted);
    package.add(new CEventUserMarker());
    writeSeed(folder, 0, '\0' + package.build(kEncrypted));
    writeSeed(folder, 1, '\1' + package.build(kPlain));
    CMessagePackageBuilder empty(QStringLiteral("DEV"));
    writeSeed(folder, 2, '\0' + empty.build(kEncrypted));
    writeSeed(folder, 3, '\1' + empty.build(kPlain));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("FUZZ"));
    if (const char* folder = std::getenv("KL_FUZZ_SEEDS"))
        writeSeeds(QString::fromLocal8Bit(folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool plainBody = data[0] & 1;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    QDataStream stream(bytes);
    CMessagePackageReader reader(
        3,
        [plainBody](const QByteArray& body, QByteArray& plain) {
            return converter().blobToArray(plainBody ? encrypted(body) : body, plain, kSpaceKey, true);
        },
        [] { return true; });
    if (reader.readMessages(stream) == CMessagePackageReader::eRead) {
        if (reader.readBlobs(stream, QStringLiteral("F"), 1) == CMessagePackageReader::eRead) {
            for (AClientMessage* message : reader.getMessages()) {
                if (message->getBlobFlag() == AClientMessage::C_FLAG_INCLUDED_BLOB
                    && !reader.getBlobs().contains(message->getExtendedGlobalID()))
                    std::abort();
            }
        }
    }
    return 0;
}
