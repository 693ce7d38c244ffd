// Fuzz target of the lines of a KL1 server log: whatever a line holds, one it
// takes for a message ID is safe as one file name inside the message folder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "ReaderWriter/HostServerCom/CKL1LogLine.h"
#include "misc/CSafePathComponent.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void writeSeed(const QString& folder, int number, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed_%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    const char* folder = std::getenv("KL_FUZZ_SEEDS");
    if (!folder)
        return 0;
    const QString seeds = QString::fromLocal8Bit(folder);
    QDir().mkpath(seeds);
    const QByteArray id = "0123456789ABCDEF0123456789ABCDEM";
    writeSeed(seeds, 0, id + '\n' + id + '\n' + id + '\n');
    writeSeed(seeds, 1, id + "\n\n" + id.left(31) + '\n');
    writeSeed(seeds, 2, "../../../../../../../../etc/pasM\n");
    writeSeed(seeds, 3, "0123456789abcdef0123456789abcdeM\n0123456789ABCDEF0123456789ABCDEF\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString folder = QStringLiteral("/tmp/kl1-messages");
    for (const QByteArray& line : CKL1LogLine::split(bytes)) {
        for (const bool strict : {true, false}) {
            if (CKL1LogLine::classify(line, strict) != CKL1LogLine::eMessageID)
                continue;
            const QString name = QString::fromLatin1(line);
            if (line.size() != CKL1LogLine::kIDLength || !CSafePathComponent::isSafe(name)
                || !CSafePathComponent::isInside(folder, folder + QLatin1Char('/') + name))
                std::abort();
        }
    }
    return 0;
}
