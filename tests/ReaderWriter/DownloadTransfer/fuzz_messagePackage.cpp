// Fuzz target of the package reader: any bytes are read as a message package
// file whose body is taken as it stands (the decryption is the blob
// converter's, fuzzed apart), then the blob section. The reader may refuse
// the bytes only by its results and logs.
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "CMessagePackageBuilder.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/DownloadTransfer/CMessagePackageReader.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const auto kPlain = [](const QByteArray& body) { return body; };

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
    writeSeed(folder, 0, package.build(kPlain));
    CMessagePackageBuilder empty(QStringLiteral("DEV"));
    writeSeed(folder, 1, empty.build(kPlain));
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
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QDataStream stream(bytes);
    CMessagePackageReader reader(
        3,
        [](const QByteArray& body, QByteArray& plain) {
            plain = body;
            return true;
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
