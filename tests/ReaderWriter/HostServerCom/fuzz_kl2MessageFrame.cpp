// Fuzz target of one KL2 message frame as a download receives it: a frame is
// stored only when markers and checksum agree, and then exactly its payload.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "ReaderWriter/HostServerCom/CKL2Message.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void writeSeed(const QString& folder, int number, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed_%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QTemporaryDir* s_Folder = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    s_Folder = new QTemporaryDir();
    const char* folder = std::getenv("KL_FUZZ_SEEDS");
    if (!folder)
        return 0;
    const QString seeds = QString::fromLocal8Bit(folder);
    QDir().mkpath(seeds);
    const QByteArray id = "0123456789ABCDEF0123456789ABCDEM";
    writeSeed(seeds, 0, CKL2MessageFrame::build(id, "abcdefghijklmnop"));
    writeSeed(seeds, 1, CKL2MessageFrame::build(id, QByteArray()));
    writeSeed(seeds, 2, CKL2MessageFrame::build(id, QByteArray(300, 'x')) + "trailing bytes");
    writeSeed(seeds, 3, CKL2MessageFrame::build(id, "abc").left(20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString path = s_Folder->path() + QStringLiteral("/message");
    QFile::remove(path);
    CKL2Message message;
    message.init(0, path, 0);
    message.addToBuffer(bytes);
    bool restart = false;
    const bool complete = message.isComplete(restart);
    QByteArray copy = bytes;
    const CKL2MessageFrame::TFields frame = CKL2MessageFrame::take(copy);
    const bool good = CKL2MessageFrame::hasValidMarkers(frame)
                      && CKL2MessageFrame::checksum(frame.id, frame.payload) == frame.storedChecksum;
    if (complete != good || complete == restart)
        std::abort();
    if (complete) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != frame.payload)
            std::abort();
    }
    return 0;
}
