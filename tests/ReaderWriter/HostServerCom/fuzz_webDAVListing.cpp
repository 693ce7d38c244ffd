// Fuzz target of the page listings a WebDAV server sends (PROPFIND replies)
// and of the log-position rule over them: whatever a listing holds, the
// message file chosen for an append stays inside the log folder, on the same
// page at or after the wanted number, or at message 0 of the next page.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void writeSeed(const QString& folder, int number, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed_%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray listing(const QByteArray& folder, const QList<QByteArray>& names)
{
    QByteArray reply = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n"
                       "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n<D:href>"
                       + folder + "</D:href>\n<D:propstat>\n<D:prop>\n<lp1:displayname/>\n</D:prop>\n"
                                  "<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
    for (const QByteArray& name : names)
        reply += "<D:response xmlns:lp1=\"DAV:\"><D:href>" + folder + name + "</D:href></D:response>\n";
    return reply + "</D:multistatus>\n";
}

int s_Argc = 1;
char s_Name[] = "fuzz_webDAVListing";
char* s_Argv[] = {s_Name, nullptr};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    // The XQuery engine needs an application object.
    static QCoreApplication application(s_Argc, s_Argv);
    const char* folder = std::getenv("KL_FUZZ_SEEDS");
    if (!folder)
        return 0;
    const QString seeds = QString::fromLocal8Bit(folder);
    QDir().mkpath(seeds);
    writeSeed(seeds, 0, listing("/depot/space/log/0L/", {"0M", "1M", "2M", "4M"}));
    writeSeed(seeds, 1, listing("/depot/my%20space/log/0L/", {"0M", "7A7F03B1C2D3E4F5A6B7C8D9E0F1A2B3CM", "9M"}));
    writeSeed(seeds, 2, listing("http://127.0.0.1:8080/dav/log/3L/", {"0M", "1M", "N%C3%A4me%20x", "../../x"}));
    writeSeed(seeds, 3, listing("/d/log/0L/", {"0M", "1M", "2M", "3M", "4M"}));
    writeSeed(seeds, 4, "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a/log/0L/</D:href></D:response>"
                        "<D:response><D:href>/a/log/0L</D:href></D:response></D:multistatus>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QList<CPath> list;
    CWebDAVDepotLayout::parseListDirContent(bytes, list);
    for (const quint32 pageSize : {5u, 2000u}) {
        for (const quint32 wanted : {0u, 3u, 4u}) {
            CPath target(QStringLiteral("/d/log/7L/%1M").arg(wanted));
            const auto outcome = CWebDAVDepotLayout::applyPositionRule(bytes, target, pageSize);
            if (target.count() != 4 || target.at(0) != QLatin1String("d") || target.at(1) != QLatin1String("log"))
                std::abort();
            quint32 page = 0;
            quint32 message = 0;
            if (!CWebDAVDepotLayout::positionOfPath(target, page, message))
                std::abort();
            if (outcome == CWebDAVDepotLayout::eSamePage && (page != 7 || message < wanted || message >= pageSize))
                std::abort();
            if (outcome == CWebDAVDepotLayout::eNextPage && (page != 8 || message != 0))
                std::abort();
        }
    }
    return 0;
}
