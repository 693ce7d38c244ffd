// Fuzz target of the refusal document a host server sends with an error: any
// bytes are either no document or end in exactly one outcome the client knows.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "ReaderWriter/HostServerCom/CHostServerReplyDocument.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void writeSeed(const QString& folder, int number, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed_%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray document(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><velmistarova>" + inner + "</velmistarova>";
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
    int number = 0;
    for (const char* status : {"0", "1", "3", "512", "1024", "4096", "x"})
        writeSeed(seeds, number++, document(QByteArray("<status>") + status + "</status><errorcode>-1</errorcode>"));
    for (const char* code : {"-5", "-4", "-3", "-2", "-1", "12", "abc"})
        writeSeed(seeds, number++, document(QByteArray("<status>0</status><errorcode>") + code + "</errorcode>"));
    writeSeed(seeds, number++,
              document("<status>512</status><restoreid>7</restoreid><logoffset>120</logoffset><lastlog>3</lastlog>"));
    writeSeed(seeds, number++,
              "<?xml version=\"1.0\"?><velmistarova><status>0</status><errorcode>-3</errorcode><velmistarova>");
    writeSeed(seeds, number++, "<html><body>Expectation Failed</body></html>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    CHostServerReplyDocument::TOutcome outcome;
    if (CHostServerReplyDocument::evaluate(bytes, 5, outcome)) {
        // A restore always names the restore ID to continue from.
        if (outcome.kind == CHostServerReplyDocument::TOutcome::eRestore && outcome.restoreID == 0)
            std::abort();
    }
    CHostServerReplyDocument::repair(bytes);
    return 0;
}
