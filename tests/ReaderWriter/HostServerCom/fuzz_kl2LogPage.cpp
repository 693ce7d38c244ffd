// Fuzz target of a page of a KL2 server log: whatever the page holds, every
// message file written stays inside the message folder, and the positions
// reported never run past the data that was read.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "ReaderWriter/HostServerCom/CKL2.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "ReaderWriter/HostServerCom/CLogPart.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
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

QTemporaryDir* s_Folder = nullptr;
int s_Argc = 1;
char s_Name[] = "fuzz_kl2LogPage";
char* s_Argv[] = {s_Name, nullptr};
QPointer<CLogPart> s_LastPart;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    // Without an application object no deferred delete is ever delivered:
    // every input's protocol objects would stay, and their destructors would
    // never be fuzzed.
    static QCoreApplication application(s_Argc, s_Argv);
    s_Folder = new QTemporaryDir();
    const char* folder = std::getenv("KL_FUZZ_SEEDS");
    if (!folder)
        return 0;
    const QString seeds = QString::fromLocal8Bit(folder);
    QDir().mkpath(seeds);
    const QByteArray a = "0123456789ABCDEF0123456789ABCDEM";
    const QByteArray b = "FEDCBA9876543210FEDCBA987654321M";
    const QByteArray frameA = CKL2MessageFrame::build(a, "first message");
    const QByteArray frameB = CKL2MessageFrame::build(b, QByteArray(200, 'p'));
    writeSeed(seeds, 0, frameA + frameB);
    writeSeed(seeds, 1, "GARB" + frameA);
    writeSeed(seeds, 2, "some garbage" + frameB + frameA.left(30));
    writeSeed(seeds, 3, CKL2MessageFrame::build("../../../../../../../tmp/evilM", "x"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString folder = s_Folder->path() + QStringLiteral("/messages");
    // The protocol objects of the last input go (they are deleted deferred).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (s_LastPart)
        std::abort();
    CLogPart* part = new CLogPart();
    s_LastPart = part;
    part->init(0, folder + QStringLiteral("/log.part"), 0);
    CKL2 kl2;
    kl2.init(new CWebDAV(), part, CTransferUrl2(), QStringLiteral("1"), QString(), 4096, 7, 0, nullptr);
    quint64 reported = 0;
    bool outside = false;
    QObject::connect(&kl2, &ALogicalProtocol::doNewMessage, [&](quint32, const QString& name, quint64 length,
                                                                 const QByteArray&) {
        reported += length;
        if (!name.isEmpty() && !CSafePathComponent::isInside(folder, folder + QLatin1Char('/') + name))
            outside = true;
    });
    kl2.processKL2Log(bytes);
    if (outside || reported > quint64(bytes.size()))
        std::abort();
    if (!QDir(s_Folder->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
        std::abort();
    return 0;
}
