#include "ReaderWriter/HostServerCom/CTcpLowDelay.h"

#include <QHostAddress>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>

int CTcpLowDelay::apply(const QUrl& url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    const QHostAddress literal(url.host());
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    int changed = 0;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        int protocol = 0;
        socklen_t protocolLength = sizeof(protocol);
        if (getsockopt(int(fd), SOL_SOCKET, SO_PROTOCOL, &protocol, &protocolLength) != 0 || protocol != IPPROTO_TCP)
            continue;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof(peer);
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        int peerPort = -1;
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
        if (peerPort != port)
            continue;
        // The manager's connections ask for keep-alive probes as soon as they
        // are up; a socket another component opened to the same peer does
        // not, and its own choice of coalescing is left as it is.
        int keepAlive = 0;
        socklen_t keepAliveLength = sizeof(keepAlive);
        if (getsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &keepAliveLength) != 0 || !keepAlive)
            continue;
        if (!literal.isNull()
            && !literal.isEqual(QHostAddress(reinterpret_cast<const sockaddr*>(&peer)), QHostAddress::TolerantConversion))
            continue;
        const int on = 1;
        if (setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0)
            ++changed;
    }
    closedir(dir);
    return changed;
}
